#pragma once

#include "widgets/action_list.h"
#include "widgets/toolkit.h"

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QTableView;
class QTreeWidget;

namespace vq::ui {

using widgets::ActionList;
using widgets::CloseUpComboBox;
using widgets::PageControl;
using widgets::StatusPanel;

// The main window's controls, actions and timers, named as the window definition names them, in
// the order the builders make them. The window holds them privately (as a form class of a
// designer tool would be held); tests reach them through TfrmUHFReaderdemomainTestAccess.
struct MainWindowControls {
    // ==== shell: frame, pages, status bar (ui/window_shell.cpp) ==============================
    PageControl* PageControl1 = nullptr;
    QWidget* TabSheet_EPCC1G2 = nullptr; // "Read Tags" (inventory/read_tags_page.h)
    QWidget* TabSheet_CMD = nullptr;     // "Reader Parameter" (config/reader_parameter_page.h)
    QWidget* TabSheet_6B = nullptr;      // "18000-6B Test", tab hidden (iso6b/iso6b_page.h)
    QStatusBar* StatusBar1 = nullptr;
    std::array<StatusPanel*, 3> StatusBar1Panels{}; // 0 log line, 1 port, 2 maker

    // ==== shell: actions, in the order of the action list (tags in ActionList::tag) ===========
    ActionList* ActionList1 = nullptr;
    QAction* Action_GetReaderInformation = nullptr;
    QAction* Action_OpenCOM = nullptr;
    QAction* Action_OpenRf = nullptr;
    QAction* Action_CloseCOM = nullptr;
    QAction* Action_CloseRf = nullptr;
    QAction* Action_WriteComAdr = nullptr;
    QAction* Action_WriteInventoryScanTime = nullptr;
    QAction* Action_OpenTestMode = nullptr;
    QAction* Action_CloseTestMode = nullptr;
    QAction* Action_GetSystemInformation = nullptr;
    QAction* Action_SetReaderInformation = nullptr;
    QAction* Action_SetReaderInformation_0 = nullptr;
    QAction* Action_Inventory = nullptr;
    QAction* Action_Inventroy_6B = nullptr;
    QAction* Action_Query_6B = nullptr;
    QAction* Action_WriteData_6B = nullptr;
    QAction* Action_ReadData_6B = nullptr;
    QAction* Action_LockByte_6B = nullptr;
    QAction* Action_CheckLock_6B = nullptr;
    QAction* Action_Query2_6B = nullptr;
};

} // namespace vq::ui
