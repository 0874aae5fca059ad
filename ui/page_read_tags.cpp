// The "Read Tags" page, laid out in fixed pixels for the 11-pixel font.
#include "ui/fUHFReaderdemomain.h"

#include "ui/pictures.h"
#include "widgets/builder.h"
#include "widgets/look.h"
#include "widgets/settings.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vq::widgets::build;

void TfrmUHFReaderdemomain::buildPageReadTags() {
    QWidget* page = TabSheet_EPCC1G2;

    // The white panel runs down the page's left side; the rest of the page is placed by pixels.
    VQ_MAKE(Panel1, page);
    Panel1->setFixedWidth(221);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    auto* side = new QHBoxLayout(page);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(Panel1);
    side->addStretch(1);

    VQ_MAKE(Image2, Panel1);
    Image2->setPixmap(vq::ui::pictures::reader(QSize(198, 110)));
    place(Image2, 11, 12, 198, 110);
    VQ_MAKE(Image1, Panel1);
    Image1->setPixmap(vq::ui::pictures::tag(QSize(129, 97)));
    place(Image1, 42, 188, 129, 97);

    VQ_MAKE(Label21, Panel1);
    Label21->setText(QString::fromLatin1(vq::widgets::settings::kMakerWebAddress));
    Label21->setFont(vq::widgets::look::font(16));
    QPalette link = Label21->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    link.setColor(QPalette::Window, Qt::white);
    Label21->setPalette(link);
    Label21->setAutoFillBackground(true);
    Label21->setCursor(Qt::PointingHandCursor);
    place(Label21, 10, 441, 193, 20);

    VQ_MAKE(GroupBox_COM, page);
    GroupBox_COM->setTitle(QStringLiteral("Communication"));
    place(GroupBox_COM, 237, 16, 403, 121);
    VQ_MAKE(Label22, GroupBox_COM);
    QPalette maroon = Label22->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    Label22->setPalette(maroon);
    placeLabel(Label22, QStringLiteral("You must install USB driver before using this program"), 15,
               23);
    VQ_MAKE(Button2, GroupBox_COM);
    Button2->setText(QStringLiteral("Open USB Port"));
    place(Button2, 14, 48, 112, 25);
    VQ_MAKE(Button4, GroupBox_COM);
    Button4->setText(QStringLiteral("Close USB Port"));
    place(Button4, 247, 48, 112, 25);
    VQ_MAKE(Label12, GroupBox_COM);
    placeLabel(Label12, QStringLiteral("Opened USB Port"), 14, 75);
    VQ_MAKE(ComboBox_AlreadyOpenCOM, GroupBox_COM);
    setupCombo(ComboBox_AlreadyOpenCOM, {});
    place(ComboBox_AlreadyOpenCOM, 14, 92, 113, 21);

    VQ_MAKE(SpeedButton_Query, page);
    setupSpeedButton(SpeedButton_Query, QStringLiteral("Read Tags"), 1);
    place(SpeedButton_Query, 238, 143, 81, 25);

    VQ_MAKE(Label11, page);
    placeLabel(Label11, QStringLiteral("Last Tag Read:"), 240, 196);
    VQ_MAKE(Edit1, page);
    place(Edit1, 325, 193, 187, 21);
    VQ_MAKE(Button6, page);
    Button6->setText(QStringLiteral("Copy to Clipboard"));
    place(Button6, 542, 192, 100, 25);

    VQ_MAKE(GroupBox10, page);
    GroupBox10->setTitle(QStringLiteral("Tags read"));
    place(GroupBox10, 237, 233, 403, 208);
    VQ_MAKE(Memo_DataShow, GroupBox10);
    Memo_DataShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* fill = new QVBoxLayout(GroupBox10);
    fill->setContentsMargins(3, 15, 3, 3);
    fill->addWidget(Memo_DataShow);

    ActionList1->link(Button2, Action_OpenCOM);
    ActionList1->link(Button4, Action_CloseCOM);
}
