#pragma once

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vq::widgets {
class ActionList;
class CloseUpComboBox;
} // namespace vq::widgets

namespace vq::ports {

// The port controls (GroupBox_COM): made on "Read Tags", where they show, and driven by the port
// handlers of TabSheet1's page, the only handlers that change the connection.
struct PortControls {
    QGroupBox* GroupBox_COM = nullptr;
    QLabel* Label22 = nullptr;
    QPushButton* Button2 = nullptr; // "Open USB Port", Action_OpenCOM
    QPushButton* Button4 = nullptr; // "Close USB Port", Action_CloseCOM
    QLabel* Label12 = nullptr;
    widgets::CloseUpComboBox* ComboBox_AlreadyOpenCOM = nullptr;
};

// Makes them in parent, laid out in fixed pixels for the 11-pixel font, and adds the actions their
// buttons run, Action_OpenCOM and Action_CloseCOM, to actions.
PortControls makePortControls(QWidget* parent, widgets::ActionList& actions);

} // namespace vq::ports
