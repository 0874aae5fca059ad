// The window's controls, actions and timers as tests reach them: by the object names the window
// definition gives them, so a test depends on no page's header and a control that loses or
// changes its name fails every test at once. Looked up once per window.
#pragma once

#include "config/fUHFProgress.h"
#include "iso6b/id_list_model.h"
#include "widgets/action_list.h"
#include "widgets/toolkit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <array>

// X(type, name) for every control, action and timer, in the order the window makes them.
#define VQ_WINDOW_CONTROLS(X)                                                                      \
    X(vq::widgets::PageControl, PageControl1)                                                      \
    X(QWidget, TabSheet_EPCC1G2)                                                                   \
    X(QWidget, TabSheet_CMD)                                                                       \
    X(QWidget, TabSheet_6B)                                                                        \
    X(QWidget, TabSheet1)                                                                          \
    X(QWidget, TabSheet2)                                                                          \
    X(QStatusBar, StatusBar1)                                                                      \
    X(QFrame, Panel1)                                                                              \
    X(QLabel, Image2)                                                                              \
    X(QLabel, Image1)                                                                              \
    X(vq::widgets::ClickableLabel, Label21)                                                        \
    X(QGroupBox, GroupBox_COM)                                                                     \
    X(QLabel, Label22)                                                                             \
    X(QPushButton, Button2)                                                                        \
    X(QPushButton, Button4)                                                                        \
    X(QLabel, Label12)                                                                             \
    X(vq::widgets::CloseUpComboBox, ComboBox_AlreadyOpenCOM)                                       \
    X(QToolButton, SpeedButton_Query)                                                              \
    X(QLabel, Label11)                                                                             \
    X(QLineEdit, Edit1)                                                                            \
    X(QPushButton, Button6)                                                                        \
    X(QGroupBox, GroupBox10)                                                                       \
    X(QPlainTextEdit, Memo_DataShow)                                                               \
    X(QGroupBox, GroupBox_ReaderInfo)                                                              \
    X(QCheckBox, ISO180006B)                                                                       \
    X(QCheckBox, EPCC1G2)                                                                          \
    X(QLabel, Label2)                                                                              \
    X(QLineEdit, Edit_Version)                                                                     \
    X(QLabel, Label8)                                                                              \
    X(QLineEdit, Edit_powerdBm)                                                                    \
    X(QLabel, Label4)                                                                              \
    X(QLineEdit, Edit_scantime)                                                                    \
    X(QLabel, Label14)                                                                             \
    X(QLineEdit, Edit_dminfre)                                                                     \
    X(QLabel, Label13)                                                                             \
    X(QLineEdit, Edit_dmaxfre)                                                                     \
    X(QPushButton, Button3)                                                                        \
    X(QGroupBox, GroupBox2)                                                                        \
    X(QLabel, Label7)                                                                              \
    X(QComboBox, ComboBox_PowerDbm)                                                                \
    X(QLabel, Label15)                                                                             \
    X(QComboBox, ComboBox_dminfre)                                                                 \
    X(QLabel, Label16)                                                                             \
    X(QComboBox, ComboBox_dmaxfre)                                                                 \
    X(QLabel, Label5)                                                                              \
    X(QComboBox, ComboBox_scantime)                                                                \
    X(QGroupBox, GroupBox3)                                                                        \
    X(QRadioButton, RadioButton_band1)                                                             \
    X(QRadioButton, RadioButton_band2)                                                             \
    X(QRadioButton, RadioButton_band3)                                                             \
    X(QRadioButton, RadioButton_band4)                                                             \
    X(QRadioButton, RadioButton_band5)                                                             \
    X(QPushButton, Button1)                                                                        \
    X(QPushButton, Button5)                                                                        \
    X(QLabel, Label_Type)                                                                          \
    X(QLineEdit, Edit_Type)                                                                        \
    X(QLabel, Label_ComAdr)                                                                        \
    X(QLineEdit, Edit_ComAdr)                                                                      \
    X(QLabel, Label_NewComAdr)                                                                     \
    X(QLineEdit, Edit_NewComAdr)                                                                   \
    X(QLabel, Label_baud)                                                                          \
    X(QComboBox, ComboBox_baud)                                                                    \
    X(QCheckBox, CheckBox_SameFre)                                                                 \
    X(QLabel, Label_COM)                                                                           \
    X(QComboBox, ComboBox_COM)                                                                     \
    X(QLabel, Label_CmdComAddr)                                                                    \
    X(QLineEdit, Edit_CmdComAddr)                                                                  \
    X(QLabel, Label_baud2)                                                                         \
    X(QComboBox, ComboBox_baud2)                                                                   \
    X(QGroupBox, GroupBox11)                                                                       \
    X(QTreeWidget, ListView_EPC)                                                                   \
    X(QGroupBox, GroupBox17)                                                                       \
    X(QLabel, Label25)                                                                             \
    X(QComboBox, ComboBox_IntervalTime)                                                            \
    X(QGroupBox, GroupBox_ReadWrite)                                                               \
    X(QGroupBox, GroupBox6)                                                                        \
    X(QRadioButton, C_Reserve)                                                                     \
    X(QRadioButton, C_EPC)                                                                         \
    X(QRadioButton, C_TID)                                                                         \
    X(QRadioButton, C_User)                                                                        \
    X(QLabel, Label_EPC2)                                                                          \
    X(QComboBox, ComboBox_EPC2)                                                                    \
    X(QLabel, Label19)                                                                             \
    X(QLineEdit, Edit_WordPtr)                                                                     \
    X(QLabel, Label20)                                                                             \
    X(QLineEdit, Edit_Len)                                                                         \
    X(QLabel, Label9)                                                                              \
    X(QLineEdit, Edit_AccessCode2)                                                                 \
    X(QLabel, Label18)                                                                             \
    X(QLineEdit, Edit_WriteData)                                                                   \
    X(QToolButton, SpeedButton_Read_G2)                                                            \
    X(QPushButton, Button_DataWrite)                                                               \
    X(QPushButton, Button_writeblock)                                                              \
    X(QPushButton, Button_BlockErase)                                                              \
    X(QPushButton, Button16)                                                                       \
    X(QGroupBox, GroupBox29)                                                                       \
    X(QCheckBox, CheckBox1)                                                                        \
    X(QLabel, Label42)                                                                             \
    X(QLineEdit, Edit2)                                                                            \
    X(QLabel, Label43)                                                                             \
    X(QLineEdit, Edit3)                                                                            \
    X(QGroupBox, GroupBox5)                                                                        \
    X(QLabel, Label_EPC1)                                                                          \
    X(QComboBox, ComboBox_EPC1)                                                                    \
    X(QGroupBox, GroupBox1)                                                                        \
    X(QRadioButton, P_Reserve)                                                                     \
    X(QRadioButton, P_EPC)                                                                         \
    X(QRadioButton, P_TID)                                                                         \
    X(QRadioButton, P_User)                                                                        \
    X(QGroupBox, GroupBox16)                                                                       \
    X(QGroupBox, GroupBox4)                                                                        \
    X(QRadioButton, DestroyCode)                                                                   \
    X(QRadioButton, AccessCode)                                                                    \
    X(QRadioButton, NoProect)                                                                      \
    X(QRadioButton, Proect)                                                                        \
    X(QRadioButton, Always)                                                                        \
    X(QRadioButton, AlwaysNot)                                                                     \
    X(QGroupBox, GroupBox18)                                                                       \
    X(QRadioButton, NoProect2)                                                                     \
    X(QRadioButton, Proect2)                                                                       \
    X(QRadioButton, Always2)                                                                       \
    X(QRadioButton, AlwaysNot2)                                                                    \
    X(QLabel, Label24)                                                                             \
    X(QLineEdit, Edit_AccessCode1)                                                                 \
    X(QPushButton, Button_SetProtectState)                                                         \
    X(QGroupBox, GroupBox9)                                                                        \
    X(QLabel, Label_EPC3)                                                                          \
    X(QComboBox, ComboBox_EPC3)                                                                    \
    X(QLabel, Label33)                                                                             \
    X(QLineEdit, Edit_DestroyCode)                                                                 \
    X(QPushButton, Button_DestroyCard)                                                             \
    X(QGroupBox, GroupBox23)                                                                       \
    X(QLabel, Label39)                                                                             \
    X(QLineEdit, Edit_WriteEPC)                                                                    \
    X(QLabel, Label38)                                                                             \
    X(QLineEdit, Edit_AccessCode3)                                                                 \
    X(QPushButton, Button_WriteEPC_G2)                                                             \
    X(QGroupBox, GroupBox20)                                                                       \
    X(QLabel, Label_EPC4)                                                                          \
    X(QComboBox, ComboBox_EPC4)                                                                    \
    X(QLabel, Label32)                                                                             \
    X(QLineEdit, Edit_AccessCode4)                                                                 \
    X(QPushButton, Button_SetReadProtect_G2)                                                       \
    X(QPushButton, Button_SetMultiReadProtect_G2)                                                  \
    X(QPushButton, Button_RemoveReadProtect_G2)                                                    \
    X(QPushButton, Button_CheckReadProtected_G2)                                                   \
    X(QGroupBox, GroupBox21)                                                                       \
    X(QLabel, Label_EPC5)                                                                          \
    X(QComboBox, ComboBox_EPC5)                                                                    \
    X(QLabel, Label35)                                                                             \
    X(QLineEdit, Edit_AccessCode5)                                                                 \
    X(QGroupBox, GroupBox24)                                                                       \
    X(QRadioButton, Alarm_G2)                                                                      \
    X(QRadioButton, NoAlarm_G2)                                                                    \
    X(QPushButton, Button_SetEASAlarm_G2)                                                          \
    X(QToolButton, SpeedButton_CheckAlarm_G2)                                                      \
    X(QLabel, Label_Alarm)                                                                         \
    X(QGroupBox, GroupBox22)                                                                       \
    X(QLabel, Label_EPC6)                                                                          \
    X(QComboBox, ComboBox_EPC6)                                                                    \
    X(QLabel, Label36)                                                                             \
    X(QComboBox, ComboBox_BlockNum)                                                                \
    X(QLabel, Label37)                                                                             \
    X(QLineEdit, Edit_AccessCode6)                                                                 \
    X(QPushButton, Button_LockUserBlock_G2)                                                        \
    X(QGroupBox, GroupBox12)                                                                       \
    X(QTableView, ListView_ID_6B)                                                                  \
    X(vq::iso6b::IdListModel, ListView_ID_6BRows)                                                  \
    X(QGroupBox, GroupBox19)                                                                       \
    X(QToolButton, SpeedButton_Query_6B)                                                           \
    X(QLabel, Label27)                                                                             \
    X(QComboBox, ComboBox_IntervalTime_6B)                                                         \
    X(QRadioButton, Byone_6B)                                                                      \
    X(QRadioButton, Bycondition_6B)                                                                \
    X(QGroupBox, GroupBox14)                                                                       \
    X(QRadioButton, Same_6B)                                                                       \
    X(QRadioButton, Different_6B)                                                                  \
    X(QRadioButton, Greater_6B)                                                                    \
    X(QRadioButton, Less_6B)                                                                       \
    X(QLabel, Label28)                                                                             \
    X(QLineEdit, Edit_Query_StartAddress_6B)                                                       \
    X(QLabel, Label34)                                                                             \
    X(QLineEdit, Edit_ConditionContent_6B)                                                         \
    X(QGroupBox, GroupBox13)                                                                       \
    X(QLabel, Label_ID1_6B)                                                                        \
    X(QComboBox, ComboBox_ID1_6B)                                                                  \
    X(QLabel, Label30)                                                                             \
    X(QLineEdit, Edit_StartAddress_6B)                                                             \
    X(QLabel, Label31)                                                                             \
    X(QLineEdit, Edit_Len_6B)                                                                      \
    X(QLabel, Label29)                                                                             \
    X(QLineEdit, Edit_WriteData_6B)                                                                \
    X(QToolButton, SpeedButton_Read_6B)                                                            \
    X(QToolButton, SpeedButton_Write_6B)                                                           \
    X(QPushButton, Button14)                                                                       \
    X(QPushButton, Button15)                                                                       \
    X(QPushButton, Button22)                                                                       \
    X(QPlainTextEdit, Memo_DataShow_6B)                                                            \
    X(QPushButton, Button11)                                                                       \
    X(QPushButton, Button12)                                                                       \
    X(vq::widgets::ActionList, ActionList1)                                                        \
    X(QAction, Action_GetReaderInformation)                                                        \
    X(QAction, Action_OpenCOM)                                                                     \
    X(QAction, Action_OpenRf)                                                                      \
    X(QAction, Action_CloseCOM)                                                                    \
    X(QAction, Action_CloseRf)                                                                     \
    X(QAction, Action_WriteComAdr)                                                                 \
    X(QAction, Action_WriteInventoryScanTime)                                                      \
    X(QAction, Action_OpenTestMode)                                                                \
    X(QAction, Action_CloseTestMode)                                                               \
    X(QAction, Action_GetSystemInformation)                                                        \
    X(QAction, Action_SetReaderInformation)                                                        \
    X(QAction, Action_SetReaderInformation_0)                                                      \
    X(QAction, Action_Inventory)                                                                   \
    X(QAction, Action_ShowOrChangeData)                                                            \
    X(QAction, Action_SetProtectState)                                                             \
    X(QAction, Action_DestroyCard)                                                                 \
    X(QAction, Action_Inventroy_6B)                                                                \
    X(QAction, Action_Query_6B)                                                                    \
    X(QAction, Action_WriteData_6B)                                                                \
    X(QAction, Action_ReadData_6B)                                                                 \
    X(QAction, Action_LockByte_6B)                                                                 \
    X(QAction, Action_CheckLock_6B)                                                                \
    X(QAction, Action_Query2_6B)                                                                   \
    X(QAction, Action_ShowOrChangeData_write)                                                      \
    X(QAction, Action_ShowOrChangeData_BlockErase)                                                 \
    X(QAction, Action_SetReadProtect_G2)                                                           \
    X(QAction, Action_RemoveReadProtect_G2)                                                        \
    X(QAction, Action_SetMultiReadProtect_G2)                                                      \
    X(QAction, Action_CheckReadProtected_G2)                                                       \
    X(QAction, Action_SetEASAlarm_G2)                                                              \
    X(QAction, Action_CheckEASAlarm_G2)                                                            \
    X(QAction, Action_LockUserBlock_G2)                                                            \
    X(QAction, Action_WriteEPC_G2)                                                                 \
    X(QTimer, Timer_Test_)                                                                         \
    X(QTimer, Timer_Test_6B)                                                                       \
    X(QTimer, Timer_G2_Alarm)                                                                      \
    X(QTimer, Timer_G2_Read)                                                                       \
    X(QTimer, Timer_6B_ReadWrite)

struct WindowControls {
#define VQ_WINDOW_CONTROL(Type, name) Type* name = nullptr;
    VQ_WINDOW_CONTROLS(VQ_WINDOW_CONTROL)
#undef VQ_WINDOW_CONTROL
    std::array<vq::widgets::StatusPanel*, 3> StatusBar1Panels{}; // 0 log line, 1 port, 2 maker
    // The hidden progress window of parameter writing, a window of its own.
    TfrmUHFProgress* frmUHFProgress = nullptr;
};

// The controls of window w (which must be the only main window alive, for frmUHFProgress).
const WindowControls& windowControls(QWidget& w);
