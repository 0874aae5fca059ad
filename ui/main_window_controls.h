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
    QWidget* TabSheet1 = nullptr;        // tab hidden
    QWidget* TabSheet2 = nullptr;        // tab hidden
    QStatusBar* StatusBar1 = nullptr;
    std::array<StatusPanel*, 3> StatusBar1Panels{}; // 0 log line, 1 port, 2 maker

    // ==== shell: the port controls on "Read Tags" (ui/port_controls.cpp) =====================
    QGroupBox* GroupBox_COM = nullptr;
    QLabel* Label22 = nullptr;
    QPushButton* Button2 = nullptr; // "Open USB Port", Action_OpenCOM
    QPushButton* Button4 = nullptr; // "Close USB Port", Action_CloseCOM
    QLabel* Label12 = nullptr;
    CloseUpComboBox* ComboBox_AlreadyOpenCOM = nullptr;

    // ==== shell: TabSheet1 (ui/page_sheet1.cpp) ===============================================
    QLabel* Label_Type = nullptr;
    QLineEdit* Edit_Type = nullptr;
    QLabel* Label_ComAdr = nullptr;
    QLineEdit* Edit_ComAdr = nullptr;
    QLabel* Label_NewComAdr = nullptr;
    QLineEdit* Edit_NewComAdr = nullptr;
    QLabel* Label_baud = nullptr;
    QComboBox* ComboBox_baud = nullptr;
    QCheckBox* CheckBox_SameFre = nullptr;
    QLabel* Label_COM = nullptr;
    QComboBox* ComboBox_COM = nullptr;
    QLabel* Label_CmdComAddr = nullptr;
    QLineEdit* Edit_CmdComAddr = nullptr;
    QLabel* Label_baud2 = nullptr;
    QComboBox* ComboBox_baud2 = nullptr;
    QGroupBox* GroupBox11 = nullptr; // "List EPC of Tags"
    QTreeWidget* ListView_EPC = nullptr;

    // ==== shell: TabSheet2 (ui/page_sheet2.cpp) ===============================================
    QGroupBox* GroupBox17 = nullptr; // "Query Tag"
    QLabel* Label25 = nullptr;
    QComboBox* ComboBox_IntervalTime = nullptr;
    QGroupBox* GroupBox_ReadWrite = nullptr; // read, write and erase of tag memory
    QGroupBox* GroupBox6 = nullptr;
    QRadioButton* C_Reserve = nullptr;
    QRadioButton* C_EPC = nullptr;
    QRadioButton* C_TID = nullptr;
    QRadioButton* C_User = nullptr;
    QLabel* Label_EPC2 = nullptr;
    QComboBox* ComboBox_EPC2 = nullptr;
    QLabel* Label19 = nullptr;
    QLineEdit* Edit_WordPtr = nullptr;
    QLabel* Label20 = nullptr;
    QLineEdit* Edit_Len = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Edit_AccessCode2 = nullptr;
    QLabel* Label18 = nullptr;
    QLineEdit* Edit_WriteData = nullptr;
    QToolButton* SpeedButton_Read_G2 = nullptr; // "Read", group 5
    QPushButton* Button_DataWrite = nullptr;    // Action_ShowOrChangeData_write
    QPushButton* Button_writeblock = nullptr;   // "Block Write"
    QPushButton* Button_BlockErase = nullptr;   // Action_ShowOrChangeData_BlockErase
    QPushButton* Button16 = nullptr;            // "Clear"
    QGroupBox* GroupBox29 = nullptr;            // "EPC Mask Enabled"
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label42 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label43 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QGroupBox* GroupBox5 = nullptr; // "Set Protect For Reading Or Writing"
    QLabel* Label_EPC1 = nullptr;
    QComboBox* ComboBox_EPC1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* P_Reserve = nullptr;
    QRadioButton* P_EPC = nullptr;
    QRadioButton* P_TID = nullptr;
    QRadioButton* P_User = nullptr;
    QGroupBox* GroupBox16 = nullptr; // "Lock of Password"
    QGroupBox* GroupBox4 = nullptr;
    QRadioButton* DestroyCode = nullptr;
    QRadioButton* AccessCode = nullptr;
    QRadioButton* NoProect = nullptr;
    QRadioButton* Proect = nullptr;
    QRadioButton* Always = nullptr;
    QRadioButton* AlwaysNot = nullptr;
    QGroupBox* GroupBox18 = nullptr; // "Lock of EPC TID and User Bank"
    QRadioButton* NoProect2 = nullptr;
    QRadioButton* Proect2 = nullptr;
    QRadioButton* Always2 = nullptr;
    QRadioButton* AlwaysNot2 = nullptr;
    QLabel* Label24 = nullptr;
    QLineEdit* Edit_AccessCode1 = nullptr;
    QPushButton* Button_SetProtectState = nullptr; // Action_SetProtectState
    QGroupBox* GroupBox9 = nullptr;                // "Kill Tag"
    QLabel* Label_EPC3 = nullptr;
    QComboBox* ComboBox_EPC3 = nullptr;
    QLabel* Label33 = nullptr;
    QLineEdit* Edit_DestroyCode = nullptr;
    QPushButton* Button_DestroyCard = nullptr; // Action_DestroyCard
    QGroupBox* GroupBox23 = nullptr;           // "Write EPC(Random write one tag in the antenna)"
    QLabel* Label39 = nullptr;
    QLineEdit* Edit_WriteEPC = nullptr;
    QLabel* Label38 = nullptr;
    QLineEdit* Edit_AccessCode3 = nullptr;
    QPushButton* Button_WriteEPC_G2 = nullptr; // Action_WriteEPC_G2
    QGroupBox* GroupBox20 = nullptr;           // "Read Protection"
    QLabel* Label_EPC4 = nullptr;
    QComboBox* ComboBox_EPC4 = nullptr;
    QLabel* Label32 = nullptr;
    QLineEdit* Edit_AccessCode4 = nullptr;
    QPushButton* Button_SetReadProtect_G2 = nullptr;
    QPushButton* Button_SetMultiReadProtect_G2 = nullptr;
    QPushButton* Button_RemoveReadProtect_G2 = nullptr;
    QPushButton* Button_CheckReadProtected_G2 = nullptr;
    QGroupBox* GroupBox21 = nullptr; // "EAS Alarm"
    QLabel* Label_EPC5 = nullptr;
    QComboBox* ComboBox_EPC5 = nullptr;
    QLabel* Label35 = nullptr;
    QLineEdit* Edit_AccessCode5 = nullptr;
    QGroupBox* GroupBox24 = nullptr;
    QRadioButton* Alarm_G2 = nullptr;
    QRadioButton* NoAlarm_G2 = nullptr;
    QPushButton* Button_SetEASAlarm_G2 = nullptr;     // Action_SetEASAlarm_G2
    QToolButton* SpeedButton_CheckAlarm_G2 = nullptr; // "Check Alarm", group 3
    QLabel* Label_Alarm = nullptr;
    QGroupBox* GroupBox22 = nullptr; // "Lock Block for User (Permanently Lock)"
    QLabel* Label_EPC6 = nullptr;
    QComboBox* ComboBox_EPC6 = nullptr;
    QLabel* Label36 = nullptr;
    QComboBox* ComboBox_BlockNum = nullptr;
    QLabel* Label37 = nullptr;
    QLineEdit* Edit_AccessCode6 = nullptr;
    QPushButton* Button_LockUserBlock_G2 = nullptr; // Action_LockUserBlock_G2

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
    QAction* Action_ShowOrChangeData = nullptr;
    QAction* Action_SetProtectState = nullptr;
    QAction* Action_DestroyCard = nullptr;
    QAction* Action_Inventroy_6B = nullptr;
    QAction* Action_Query_6B = nullptr;
    QAction* Action_WriteData_6B = nullptr;
    QAction* Action_ReadData_6B = nullptr;
    QAction* Action_LockByte_6B = nullptr;
    QAction* Action_CheckLock_6B = nullptr;
    QAction* Action_Query2_6B = nullptr;
    QAction* Action_ShowOrChangeData_write = nullptr;
    QAction* Action_ShowOrChangeData_BlockErase = nullptr;
    QAction* Action_SetReadProtect_G2 = nullptr;
    QAction* Action_RemoveReadProtect_G2 = nullptr;
    QAction* Action_SetMultiReadProtect_G2 = nullptr;
    QAction* Action_CheckReadProtected_G2 = nullptr;
    QAction* Action_SetEASAlarm_G2 = nullptr;
    QAction* Action_CheckEASAlarm_G2 = nullptr;
    QAction* Action_LockUserBlock_G2 = nullptr;
    QAction* Action_WriteEPC_G2 = nullptr;

    // ==== shell: timers (all stopped after creation) ==========================================
    QTimer* Timer_G2_Alarm = nullptr; // 200 ms, EAS alarm check: Timer_G2_AlarmTimer
    QTimer* Timer_G2_Read = nullptr;  // 200 ms, tag memory read: Timer_G2_ReadTimer
};

} // namespace vq::ui
