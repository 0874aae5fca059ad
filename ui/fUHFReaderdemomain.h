#pragma once

#include "ui/action_list.h"
#include "ui/connection_state.h"
#include "ui/event_binder.h"
#include "ui/handler_guard.h"
#include "ui/toolkit.h"
#include "ui/wait_cursor.h"

#include <QChar>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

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
class TfrmUHFProgress;
namespace vq::epc {
struct EnablingConditions;
}
namespace vq::iso6b {
class IdListModel;
}

// The number of the COM port through which every driver operation talks (the last argument of
// every operation on an open port). Kept by the port handlers.
extern std::int32_t PortHandle;

// The main window: its controls (named as the window definition names them), actions, timers,
// connection state and handlers.
//
// How a feature adds handlers (epc/ is the example):
// - declare each handler in the feature's section below as
//       void Action_OpenCOMExecute(QObject* Sender);
//   define it in <feature>/*_handlers.cpp and list that file in <feature>/CMakeLists.txt;
// - bind its events in <feature>/<feature>_events.cpp, bind<Feature>Events(), with member
//   pointers (on.onClick(Button16, &W::Button16Click)): a misspelt handler does not compile, and
//   every handler runs under the conversion guard; an event whose handler is not written yet is
//   named with on.pending("Name") and listed by unboundHandlers();
// - a polling timer's tick is one runPollTick() call with the loop's busy flag;
// - the connection state is private (ConnectionState, read by anyone through connection());
//   helpers that write it are members of the feature's section.
class TfrmUHFReaderdemomain : public QMainWindow, private vq::ui::ConnectionState {
    Q_OBJECT
public:
    using Events = vq::ui::EventBinder<TfrmUHFReaderdemomain>;
    // How a polling tick ends (runPollTick).
    enum class TickEnd { CloseCheck, WithoutCloseCheck };

    explicit TfrmUHFReaderdemomain(QWidget* parent = nullptr);
    ~TfrmUHFReaderdemomain() override;

    // ==== shell: frame, pages, status bar (ui/window_shell.cpp) ==============================
    vq::ui::PageControl* PageControl1 = nullptr;
    QWidget* TabSheet_EPCC1G2 = nullptr; // "Read Tags"
    QWidget* TabSheet_CMD = nullptr;     // "Reader Parameter"
    QWidget* TabSheet_6B = nullptr;      // "18000-6B Test", tab hidden
    QWidget* TabSheet1 = nullptr;        // tab hidden
    QWidget* TabSheet2 = nullptr;        // tab hidden
    QStatusBar* StatusBar1 = nullptr;
    std::array<vq::ui::StatusPanel*, 3> StatusBar1Panels{}; // 0 log line, 1 port, 2 maker

    // The hidden progress window of parameter writing; created with the window.
    TfrmUHFProgress* frmUHFProgress = nullptr;

    // ==== shell: "Read Tags" page (ui/page_read_tags.cpp) =====================================
    QFrame* Panel1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image1 = nullptr;
    vq::ui::ClickableLabel* Label21 = nullptr; // the maker's web address
    QGroupBox* GroupBox_COM = nullptr;
    QLabel* Label22 = nullptr;
    QPushButton* Button2 = nullptr; // "Open USB Port", Action_OpenCOM
    QPushButton* Button4 = nullptr; // "Close USB Port", Action_CloseCOM
    QLabel* Label12 = nullptr;
    vq::ui::CloseUpComboBox* ComboBox_AlreadyOpenCOM = nullptr;
    QToolButton* SpeedButton_Query = nullptr; // "Read Tags", group 1
    QLabel* Label11 = nullptr;
    QLineEdit* Edit1 = nullptr;      // last tag read
    QPushButton* Button6 = nullptr;  // "Copy to Clipboard"
    QGroupBox* GroupBox10 = nullptr; // "Tags read"
    QPlainTextEdit* Memo_DataShow = nullptr;

    // ==== shell: "Reader Parameter" page (ui/page_reader_parameter.cpp) =======================
    QGroupBox* GroupBox_ReaderInfo = nullptr;
    QCheckBox* ISO180006B = nullptr;
    QCheckBox* EPCC1G2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit_Version = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Edit_powerdBm = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit_scantime = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* Edit_dminfre = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* Edit_dmaxfre = nullptr;
    QPushButton* Button3 = nullptr; // "Get Reader Info", Action_GetReaderInformation
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ComboBox_PowerDbm = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* ComboBox_dminfre = nullptr; // tag 0
    QLabel* Label16 = nullptr;
    QComboBox* ComboBox_dmaxfre = nullptr; // tag 1
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox_scantime = nullptr;
    QGroupBox* GroupBox3 = nullptr; // "Band Select"
    QRadioButton* RadioButton_band1 = nullptr;
    QRadioButton* RadioButton_band2 = nullptr;
    QRadioButton* RadioButton_band3 = nullptr;
    QRadioButton* RadioButton_band4 = nullptr;
    QRadioButton* RadioButton_band5 = nullptr;
    QPushButton* Button1 = nullptr; // "Default Parameter", Action_SetReaderInformation_0
    QPushButton* Button5 = nullptr; // "Set Parameter", Action_SetReaderInformation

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

    // ==== shell: "18000-6B Test" page (ui/page_6b.cpp) ========================================
    QGroupBox* GroupBox12 = nullptr; // "List ID of Tags"
    QTableView* ListView_ID_6B = nullptr;
    vq::iso6b::IdListModel* ListView_ID_6BRows = nullptr; // its rows, with the ID-to-row index
    QGroupBox* GroupBox19 = nullptr;                      // "Query Tag"
    QToolButton* SpeedButton_Query_6B = nullptr;          // group 1
    QLabel* Label27 = nullptr;
    QComboBox* ComboBox_IntervalTime_6B = nullptr;
    QRadioButton* Byone_6B = nullptr;
    QRadioButton* Bycondition_6B = nullptr;
    QGroupBox* GroupBox14 = nullptr; // "Query Tags by Condition"
    QRadioButton* Same_6B = nullptr;
    QRadioButton* Different_6B = nullptr;
    QRadioButton* Greater_6B = nullptr;
    QRadioButton* Less_6B = nullptr;
    QLabel* Label28 = nullptr;
    QLineEdit* Edit_Query_StartAddress_6B = nullptr;
    QLabel* Label34 = nullptr;
    QLineEdit* Edit_ConditionContent_6B = nullptr;
    QGroupBox* GroupBox13 = nullptr; // byte read, write and protect
    QLabel* Label_ID1_6B = nullptr;
    QComboBox* ComboBox_ID1_6B = nullptr;
    QLabel* Label30 = nullptr;
    QLineEdit* Edit_StartAddress_6B = nullptr;
    QLabel* Label31 = nullptr;
    QLineEdit* Edit_Len_6B = nullptr;
    QLabel* Label29 = nullptr;
    QLineEdit* Edit_WriteData_6B = nullptr;
    QToolButton* SpeedButton_Read_6B = nullptr;  // group 5
    QToolButton* SpeedButton_Write_6B = nullptr; // group 5
    QPushButton* Button14 = nullptr;             // "Permanently Write  Protect"
    QPushButton* Button15 = nullptr;             // "Check Protect"
    QPushButton* Button22 = nullptr;             // "Clear"
    QPlainTextEdit* Memo_DataShow_6B = nullptr;
    QPushButton* Button11 = nullptr; // "Read", never visible
    QPushButton* Button12 = nullptr; // "Write", never visible

    // ==== shell: actions, in the order of the action list (tags in ActionList::tag) ===========
    vq::ui::ActionList* ActionList1 = nullptr;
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
    QTimer* Timer_Test_ = nullptr;        // 50 ms, EPC inventory: Timer_Test_Timer
    QTimer* Timer_Test_6B = nullptr;      // 50 ms, 6B query: Timer_G2_Timer
    QTimer* Timer_G2_Alarm = nullptr;     // 200 ms, EAS alarm check: Timer_G2_AlarmTimer
    QTimer* Timer_G2_Read = nullptr;      // 200 ms, tag memory read: Timer_G2_ReadTimer
    QTimer* Timer_6B_ReadWrite = nullptr; // 200 ms, 6B byte read/write: Timer_6B_ReadWriteTimer

    // ==== shell: connection state ============================================================
    // Read-only; the handlers are its only writers.
    const vq::ui::ConnectionState& connection() const { return *this; }

    // ==== shell: methods ======================================================================
    void InitComList();
    // Shows the tabs the layout hides ("18000-6B Test", TabSheet1, TabSheet2) for operators who
    // need those pages (vq-uhf-tool --all-pages); captions, pages and page-change rules stay.
    void ShowAllPages();
    void InitReaderList();
    void RefreshStatus();

    // The report step after a driver call: status line, and the "Error Information" box when a
    // tag reported an error; fTagError goes back to -1. CmdName is shown nowhere.
    void AddCmdLog(const QString& CmdName, const QString& Caption, std::uint8_t ResultCode,
                   std::int32_t TagErrorCode);

    // Status bar panels; panel 0 is the log line. Handlers writing their own line use
    // SetStatusText(0, TimeText() + " \"Read\" over").
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    static QString TimeText(); // "hh:mm:ss", local
    // An information box with an OK button and the title "Information".
    void inform(const std::string& text);
    // The decimal separator of the system's number settings, for frequency texts; '.' when it
    // is not a single ASCII character.
    static char DecimalSeparator();

    // Byte/text conversions; bytes-as-characters strings are Latin-1.
    static QString getStr(const std::uint8_t* bytes, std::int32_t count);
    static QString getHexStr(const QString& text);
    static std::size_t getCharStr(const QString& hex, std::uint8_t* buf, std::size_t bufSize);
    template <std::size_t N>
    static std::size_t getCharStr(const QString& hex, std::array<std::uint8_t, N>& buf) {
        return getCharStr(hex, buf.data(), N);
    }
    // Number conversions that throw vq::ConvertError ("'<text>' is not a valid integer value").
    static std::int32_t StrToInt(const QString& text);
    static std::int32_t HexToInt(const QString& hex);

    // The handler boundary for connections made by hand: a failure shows the report box.
    std::function<void()> guarded(std::function<void()> handler);
    // For a timer of your own: the same failure is reported once, not once per tick.
    std::function<void()> guardedTick(const QString& key, std::function<void()> handler);
    vq::ui::HandlerGuard& handlerGuard() { return *guard_; }

    // Handlers that events will run once they are written (named with Events::pending).
    QStringList unboundHandlers() const { return binder_->unbound(); }

    // ==== shell: handlers =====================================================================
    void FormCreate(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void PageControl1Change(QObject* Sender);
    // The hexadecimal key filter of eighteen edits: Key becomes null when swallowed.
    void Edit_NewComAdrKeyPress(QObject* Sender, QChar& Key);
    void Button6Click(QObject* Sender);
    void Label21Click(QObject* Sender);
    void RadioButton_band1Click(QObject* Sender);
    void RadioButton_band2Click(QObject* Sender);
    void RadioButton_band3Click(QObject* Sender);
    void RadioButton_band4Click(QObject* Sender);
    void RadioButton_band5Click(QObject* Sender);

    // ==== ports (ui/ports_handlers.cpp) =======================================================
    // Open (automatic search, or the chosen port with a baud-rate search), close, switch between
    // the open ports; the open-port list, status panel 1 and fComReady follow.
    void Action_OpenCOMExecute(QObject* Sender);
    void Action_CloseCOMExecute(QObject* Sender);
    void ComboBox_AlreadyOpenCOMCloseUp(QObject* Sender);
    void ComboBox_COMChange(QObject* Sender);
    // Blanks the reader information fields and returns to "Read Tags" and the User band.
    void ClearLastInfo();
    // The COM number of a port item: " COM12" of the port selector, "COM12" of the open-port
    // list. Throws vq::ConvertError when the item names no number.
    static std::int32_t PortNumber(const QString& item);

private:
    // After an open: asks the reader for its information; when none answers, says so, closes the
    // port again and makes the listed port current once more. Returns whether a reader answered.
    bool readerAnswersAfterOpen(vq::ui::WaitCursor& cursor);
    // The selected entry of the open-port list becomes the current port (when there is one).
    void returnToSelectedPort();
    // Closes port and opens it afresh at any reader address with fBaudIndex, so that whichever
    // reader answers there is found, and a baud rate written since is picked up. The result of
    // the open; PortHandle holds its handle.
    std::int32_t reopenPort(std::int32_t port);

public:
    // ==== inventory (inventory/*_handlers.cpp) ================================================
    // "Read Tags" pressed: starts the memory read loop and a fresh inventory (tag list and EPC
    // lists cleared); released: logs "Exit Query" and stops the inventory only.
    void Action_OpenTestModeExecute(QObject* Sender);
    // The inventory interval: 100 ms for the items below 100 ms and for typed text matching none.
    void ComboBox_IntervalTimeChange(QObject* Sender);
    // Does nothing while an inventory is inside the driver (fInventoryBusy).
    void Timer_Test_Timer(QObject* Sender);
    // One inventory: new tags are appended to ListView_EPC and ComboBox_EPC1..6 (row i is item i
    // in all seven), counts move on, ComboBox_EPC2 follows the answer's last tag.
    void Action_InventoryExecute(QObject* Sender);
    // Row procedures of the tag list. Column counts sub-items: sub-item 0 is the "ID" column,
    // 1 the length byte, 2 the count ("Times"). UpdateReadCount moves the count on when the
    // sub-item already shows Text, else shows Text and restarts the count at "1".
    static void UpdateReadCount(class QTreeWidgetItem* Item, int Column, const QString& Text);
    static void SetSubItemIfChanged(class QTreeWidgetItem* Item, int Column, const QString& Text);
    // ComboBox_EPC1 to ComboBox_EPC6, in that order.
    std::array<QComboBox*, 6> epcLists() const;

private:
    // The EPC-to-row index behind ListView_EPC, so a tick never scans the rows.
    class TagListIndex;
    TagListIndex& tagListIndex();
    TagListIndex* fTagListIndex = nullptr; // a child of the window, made on first use

public:
    // ==== config (config/*_handlers.cpp) ======================================================
    // Reads the reader's information into "Reader Information" and the parameter controls;
    // fLastResult holds the driver's result afterwards. Also run after every open and write.
    void Action_GetReaderInformationExecute(QObject* Sender);
    // "Get Reader Info", "Set Parameter" and "Default Parameter" follow fComReady.
    void Action_GetReaderInformationUpdate(QObject* Sender);
    // Operator picks in a frequency list (the sender's tag tells which one).
    void ComboBox_dfreSelect(QObject* Sender);
    void CheckBox_SameFreClick(QObject* Sender);
    // "Set Parameter" (Action_SetReaderInformation) or "Default Parameter" (any other sender).
    void Action_SetReaderInformationExecute(QObject* Sender);

    // ==== epc (epc/*_handlers.cpp) ============================================================
    // The "Read" toggle: start checks, then Timer_G2_Read; released, " \"Read\" over".
    void SpeedButton_Read_G2Click(QObject* Sender);
    // One read of the tag selected in ComboBox_EPC2; a success adds the TID value line to
    // "Tags read" and shows it in "Last Tag Read:".
    void Timer_G2_ReadTimer(QObject* Sender);
    // Reads the "EPC Mask Enabled" group into fMaskEnabled, fMaskAddr and fMaskLen; false (the
    // operation ends quietly) when a mask field is empty. Throws vq::ConvertError on non-hex.
    bool GetMaskSettings();
    // Fills fTargetEPC and fAccessPwd from hex texts; returns the EPC length in bytes. An EPC text
    // longer than fTargetEPC holds throws std::length_error (nothing may be sent then).
    std::uint8_t LoadTargetTag(const QString& EPC, const QString& Password);

private:
    // One read of the memory read loop with the current fields; WithoutCloseCheck when an empty
    // mask field ends the tick quietly.
    TickEnd readTagMemoryOnce();
    // Releases "Read" and stops its loop before the message box, so no read runs behind it.
    void refuseReading(const QString& message);
    void showReadValue(const QString& value);

public:
    // Write, block write and block erase on the tag chosen in ComboBox_EPC2 (epc/memory_write_
    // handlers.cpp). The execute handler of Action_ShowOrChangeData, _write and _BlockErase tells
    // them apart by the sender; Action_ShowOrChangeData itself only runs the shared checks.
    void Action_ShowOrChangeDataExecute(QObject* Sender);
    void Button_writeblockClick(QObject* Sender);
    // "Clear": empties "Tags read".
    void Button16Click(QObject* Sender);
    // Memory lock of one area of the tag chosen in ComboBox_EPC1; permanent levels ask first
    // (epc/memory_lock_handlers.cpp).
    void Action_SetProtectStateExecute(QObject* Sender);
    // The enabling rule of the tag-access page and of "Read Tags", "Tags read" and "Read".
    void Action_SetProtectStateUpdate(QObject* Sender);
    // Kill the tag chosen in ComboBox_EPC3, after a question; write a new EPC into the one tag in
    // the field (epc/kill_write_epc_handlers.cpp).
    void Action_DestroyCardExecute(QObject* Sender);
    void Action_WriteEPC_G2Execute(QObject* Sender);
    // Read protection: of the tag chosen in ComboBox_EPC4, of the tag in the field, removal and
    // check (epc/read_protection_handlers.cpp).
    void Action_SetReadProtect_G2Execute(QObject* Sender);
    void Action_SetMultiReadProtect_G2Execute(QObject* Sender);
    void Action_RemoveReadProtect_G2Execute(QObject* Sender);
    void Action_CheckReadProtected_G2Execute(QObject* Sender);
    // EAS alarm bit of the tag chosen in ComboBox_EPC5, the alarm check loop ("Check Alarm",
    // Timer_G2_Alarm, Label_Alarm), and the permanent lock of a user block of the tag chosen in
    // ComboBox_EPC6 (epc/alarm_user_block_handlers.cpp).
    void Action_SetEASAlarm_G2Execute(QObject* Sender);
    void Action_CheckEASAlarm_G2Execute(QObject* Sender);
    void Timer_G2_AlarmTimer(QObject* Sender);
    void Action_LockUserBlock_G2Execute(QObject* Sender);

private:
    // The fields of a memory write, block write or erase after the shared checks passed.
    struct MemoryAccess {
        std::uint8_t epcLength = 0;
        std::uint8_t wordPtr = 0;
        std::uint8_t bank = 0;
    };
    // The shared checks and preparation of write, block write and erase; none when a check
    // failed (its message shown, or quietly for an empty mask field).
    std::optional<MemoryAccess> prepareMemoryAccess();
    // Write data from Edit_WriteData into data; the byte count, or none after its message.
    std::optional<std::uint8_t>
    loadWriteData(std::array<std::uint8_t, vq::ui::kTagDataBufferBytes>& data);
    void writeMemory(const MemoryAccess& access);
    void eraseMemory(const MemoryAccess& access);
    // AddCmdLog with the low byte of fLastResult.
    void logResult(const char* CmdName, const char* Caption, std::int32_t TagErrorCode);
    // A handler's own status line: the time, then text (UTF-8).
    void showOwnStatus(const char* text);
    // Runs the enabling rule's steps for the conditions worked out from the controls.
    void applyTagAccessEnabling(const vq::epc::EnablingConditions& c);
    // One alarm check while "Check Alarm" is down.
    void checkAlarmOnce();

public:
    // ==== iso6b (iso6b/*_handlers.cpp) ========================================================
    // The query toggle: pressed, the start check, then Timer_Test_6B with the ID list and
    // ComboBox_ID1_6B cleared; released, logs "Exit query" and stops.
    void Action_Query_6BExecute(QObject* Sender);
    // The query interval: 100 ms for the items below 100 ms and for typed text matching none.
    void ComboBox_IntervalTime_6BChange(QObject* Sender);
    // Does nothing while a query is inside the driver (f6BQueryBusy).
    void Timer_G2_Timer(QObject* Sender);
    // One query, by one or by condition; found IDs enter ListView_ID_6B and ComboBox_ID1_6B
    // (row i is item i in both), and item 0 of ComboBox_ID1_6B becomes the target.
    void Action_Inventory_6BExecute();
    // The page's enabling rule.
    void Action_CheckLock_6BUpdate(QObject* Sender);
    // "Read" and "Write" of the byte group: start checks, then Timer_6B_ReadWrite; the toggle
    // raised, its "over" line.
    void SpeedButton_ReadWrite_6BClick(QObject* Sender);
    // One read (a memo line on success) or one write of the tag in ComboBox_ID1_6B.
    void Timer_6B_ReadWriteTimer(QObject* Sender);
    // "Permanently Write  Protect", after the confirmation; "Check Protect".
    void Action_LockByte_6BExecute(QObject* Sender);
    void Action_CheckLock_6BExecute(QObject* Sender);
    // "Clear": empties Memo_DataShow_6B.
    void Button22Click(QObject* Sender);

private:
    TickEnd queryOnce();
    // fTarget6BID from the shown text of ComboBox_ID1_6B.
    void load6BTarget();
    // The byte address of Edit_StartAddress_6B; inside a tick a text that is no number stops the
    // loop before the failure is reported, so it is reported once.
    std::int32_t byteAddress6B(bool inLoop);
    TickEnd readOrWriteOnce();
    void readBytesOnce();
    void writeBytesOnce();
    void stopByteLoop();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrame();
    void buildStatusBar();
    void buildActions();
    void buildTimers();
    void buildPageReadTags();
    void buildPageReaderParameter();
    void buildPageSheet1();
    void buildPageSheet2();
    void buildPage6B();
    void bindEvents();
    void bindShellEvents(Events& on);
    void bindPortEvents(Events& on);
    void bindInventoryEvents(Events& on);
    void bindConfigEvents(Events& on);
    void bindEpcEvents(Events& on);
    void bindIso6bEvents(Events& on);

    // One tick of a polling loop. While busy is set (a tick from a message loop nested inside the
    // running one) it does nothing at all, not even the close check. Otherwise it sets busy, runs
    // body under a guard that clears busy on every way out, an exception included, and then
    // closes the window when a close was asked for meanwhile, unless body answered
    // TickEnd::WithoutCloseCheck.
    void runPollTick(bool& busy, const std::function<TickEnd()>& body);
    // After a tick: when the driver has re-opened the current port since the last look (its
    // reader was unplugged and came back), the status line says so.
    void NoteReconnection();
    std::map<std::int32_t, std::int32_t> reconnectionsSeen_;
    void installHexKeyFilter();
    void applyBand(int code);

    std::unique_ptr<vq::ui::HandlerGuard> guard_;
    std::unique_ptr<Events> binder_;
    bool centred_ = false;

    // Tests arrange state through this (tests/ui/window_harness.h); the program defines it nowhere.
    friend struct WindowStateArrange;
};

// The window, while it exists (the module's instance).
extern TfrmUHFReaderdemomain* frmUHFReaderdemomain;
