// The port controls of "Read Tags", laid out in fixed pixels for the 11-pixel font.
#include "ui/fUHFReaderdemomain.h"

#include "widgets/builder.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace vq::widgets::build;

QWidget* TfrmUHFReaderdemomain::portControls(QWidget* parent) {
    VQ_MAKE(GroupBox_COM, parent);
    GroupBox_COM->setTitle(QStringLiteral("Communication"));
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

    ActionList1->link(Button2, Action_OpenCOM);
    ActionList1->link(Button4, Action_CloseCOM);
    return GroupBox_COM;
}
