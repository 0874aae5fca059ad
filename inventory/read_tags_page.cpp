// The "Read Tags" page, laid out in fixed pixels for the 11-pixel font: its controls, its
// events and its links to the pages that share its tags and its read loop.
#include "inventory/read_tags_page.h"

#include "inventory/pictures.h"
#include "widgets/action_list.h"
#include "widgets/builder.h"
#include "widgets/look.h"
#include "widgets/read_tags_link.h"
#include "widgets/settings.h"
#include "widgets/tags_seen.h"
#include "widgets/toolkit.h"

#include <QAction>
#include <QMenu>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vq::inventory {

using namespace widgets::build;

ReadTagsPage::ReadTagsPage(widgets::PageServices& services, QWidget* parent)
    : Page(services, parent), seen_(services.model<widgets::TagsSeen>()),
      link_(services.model<widgets::ReadTagsLink>()),
      binder_(this, services.handlerGuard(), services.actions()) {
    widgets::ActionList& actions = services.actions();
    Action_OpenTestMode = actions.add(7, "Action_OpenTestMode", 0, QStringLiteral("Start Query"));
    Action_CloseTestMode = actions.add(8, "Action_CloseTestMode", 0, QStringLiteral("Stop Query"));
    Action_Inventory = actions.add(12, "Action_Inventory", 0, QStringLiteral("Query Tag"));
    build();
    bindEvents();
}

void ReadTagsPage::build() {
    QWidget* page = this;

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
    Image2->setPixmap(pictures::reader(QSize(198, 110)));
    place(Image2, 11, 12, 198, 110);
    VQ_MAKE(Image1, Panel1);
    Image1->setPixmap(pictures::tag(QSize(129, 97)));
    place(Image1, 42, 188, 129, 97);

    VQ_MAKE(Label21, Panel1);
    Label21->setText(QString::fromLatin1(widgets::settings::kMakerWebAddress));
    Label21->setFont(widgets::look::font(16));
    QPalette link = Label21->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    link.setColor(QPalette::Window, Qt::white);
    Label21->setPalette(link);
    Label21->setAutoFillBackground(true);
    Label21->setCursor(Qt::PointingHandCursor);
    place(Label21, 10, 441, 193, 20);

    place(services().portControls(page), 237, 16, 403, 121);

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

    // The values read leave the window through the edit's own menu, one entry added to it.
    SaveAsText = new QAction(QStringLiteral("Save as text..."), this);
    SaveAsText->setObjectName(QStringLiteral("SaveAsText"));
    Memo_DataShow->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo_DataShow, &QWidget::customContextMenuRequested, this,
            &ReadTagsPage::showTagsReadMenu);

    Timer_Test_ = new QTimer(this);
    Timer_Test_->setObjectName(QStringLiteral("Timer_Test_"));
    Timer_Test_->setInterval(50);
}

void ReadTagsPage::bindEvents() {
    using P = ReadTagsPage;
    Events& on = binder_;
    on.onExecute(Action_OpenTestMode, &P::Action_OpenTestModeExecute);
    on.onExecute(Action_CloseTestMode, &P::Action_OpenTestModeExecute);
    on.onExecute(Action_Inventory, &P::Action_InventoryExecute);
    on.onClick(SpeedButton_Query, &P::Action_OpenTestModeExecute);
    on.onTimer(Timer_Test_, &P::Timer_Test_Timer);
    on.onClick(Button6, &P::Button6Click);
    on.onExecute(SaveAsText, &P::SaveAsTextClick);
    on.onSignal(Label21, &widgets::ClickableLabel::clicked, &P::Label21Click);

    QObject::connect(SpeedButton_Query, &QAbstractButton::toggled, &link_,
                     &widgets::ReadTagsLink::setInventoryDown);
    QObject::connect(&link_, &widgets::ReadTagsLink::inventoryIntervalChosen, Timer_Test_,
                     [this](int ms) { Timer_Test_->setInterval(ms); });
    QObject::connect(&link_, &widgets::ReadTagsLink::valueRead, this, [this](const QString& value) {
        Memo_DataShow->appendPlainText(value);
        Edit1->setText(value);
    });
    QObject::connect(&link_, &widgets::ReadTagsLink::valuesCleared, Memo_DataShow,
                     &QPlainTextEdit::clear);
    QObject::connect(&link_, &widgets::ReadTagsLink::readTagsEnabled, SpeedButton_Query,
                     &QWidget::setEnabled);
    // The memo is named on its own: Qt keeps a child that was disabled by name disabled when its
    // group box is enabled again.
    QObject::connect(&link_, &widgets::ReadTagsLink::tagsReadEnabled, this, [this](bool enabled) {
        GroupBox10->setEnabled(enabled);
        Memo_DataShow->setEnabled(enabled);
    });
}

void ReadTagsPage::operatorChangedPage(const widgets::PageChange& change) {
    if (!change.firstPageShown) {
        Timer_Test_->stop();
        SpeedButton_Query->setChecked(false);
    }
}

void ReadTagsPage::showTagsReadMenu(const QPoint& at) {
    QMenu* menu = Memo_DataShow->createStandardContextMenu(at);
    menu->setObjectName(QStringLiteral("Memo_DataShowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(SaveAsText);
    SaveAsText->setEnabled(!Memo_DataShow->document()->isEmpty());
    menu->popup(Memo_DataShow->viewport()->mapToGlobal(at));
}

} // namespace vq::inventory
