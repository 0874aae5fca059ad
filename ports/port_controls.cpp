#include "ports/port_controls.h"

#include "widgets/action_list.h"
#include "widgets/builder.h"
#include "widgets/toolkit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace vq::ports {

using namespace widgets::build;

PortControls makePortControls(QWidget* parent, widgets::ActionList& actions) {
    PortControls c;
    make(c.GroupBox_COM, parent, "GroupBox_COM");
    c.GroupBox_COM->setTitle(QStringLiteral("Communication"));
    make(c.Label22, c.GroupBox_COM, "Label22");
    QPalette maroon = c.Label22->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    c.Label22->setPalette(maroon);
    placeLabel(c.Label22, QStringLiteral("You must install USB driver before using this program"),
               15, 23);
    make(c.Button2, c.GroupBox_COM, "Button2");
    c.Button2->setText(QStringLiteral("Open USB Port"));
    place(c.Button2, 14, 48, 112, 25);
    make(c.Button4, c.GroupBox_COM, "Button4");
    c.Button4->setText(QStringLiteral("Close USB Port"));
    place(c.Button4, 247, 48, 112, 25);
    make(c.Label12, c.GroupBox_COM, "Label12");
    placeLabel(c.Label12, QStringLiteral("Opened USB Port"), 14, 75);
    make(c.ComboBox_AlreadyOpenCOM, c.GroupBox_COM, "ComboBox_AlreadyOpenCOM");
    setupCombo(c.ComboBox_AlreadyOpenCOM, {});
    place(c.ComboBox_AlreadyOpenCOM, 14, 92, 113, 21);

    // The port actions are made with the controls that run them; TabSheet1's page, made later,
    // binds their handlers.
    actions.link(c.Button2, actions.add(1, "Action_OpenCOM", 0, QStringLiteral("Open USB Port")));
    actions.link(c.Button4, actions.add(3, "Action_CloseCOM", 0, QStringLiteral("Close USB Port")));
    return c;
}

} // namespace vq::ports
