#pragma once

#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"
#include "widgets/event_binder.h"
#include "widgets/page.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace vq::tag_access {

// What the page keeps between its handlers and its loops' ticks.
struct TagAccessState {
    std::array<std::uint8_t, kTargetEpcMaxBytes> fTargetEPC{}; // the EPC an operation addresses
    std::array<std::uint8_t, 4> fAccessPwd{};                  // access (or kill) password bytes
    bool fAlarmCheckBusy = false; // busy flags of the page's two polling loops
    bool fReadBusy = false;
    std::uint8_t fMaskAddr = 0; // EPC mask, read from "EPC Mask Enabled" before each operation
    std::uint8_t fMaskLen = 0;
    std::uint8_t fMaskEnabled = 0;
};

// The controls, actions and timers of TabSheet2, under the window definition's names. The page
// holds them privately; tests read them through TagAccessPage::controls().
struct TagAccessControls {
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

    QAction* Action_ShowOrChangeData = nullptr;
    QAction* Action_SetProtectState = nullptr;
    QAction* Action_DestroyCard = nullptr;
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

    QTimer* Timer_G2_Alarm = nullptr; // 200 ms, EAS alarm check: Timer_G2_AlarmTimer
    QTimer* Timer_G2_Read = nullptr;  // 200 ms, tag memory read: Timer_G2_ReadTimer
};

// TabSheet2 (tab hidden): the operations on one EPC C1G2 tag: the memory read loop ("Read",
// Timer_G2_Read), write, block write and erase, the memory lock, kill, the EPC write into the one
// tag in the field, read protection, the EAS alarm with its check loop ("Check Alarm",
// Timer_G2_Alarm) and the permanent lock of a user block. Its six EPC lists follow the tags the
// "Read Tags" inventory has seen (widgets::TagsSeen); what it shares with "Read Tags" goes through
// widgets::ReadTagsLink. Its controls and timers are named as the window definition names them.
class TagAccessPage : public widgets::Page, private TagAccessState, private TagAccessControls {
    Q_OBJECT
public:
    using Events = widgets::EventBinder<TagAccessPage>;
    using TickEnd = widgets::TickEnd;

    explicit TagAccessPage(widgets::PageServices& services, QWidget* parent = nullptr);

    QStringList unboundHandlers() const override { return binder_.unbound(); }
    const TagAccessControls& controls() const { return *this; }
    // "Read" and "Check Alarm" stop when another page than "Read Tags" shows, and on the way from
    // this page back to "Read Tags", where nothing could stop them.
    void operatorChangedPage(const widgets::PageChange& change) override;
    const TagAccessState& operation() const { return *this; }

    // ComboBox_EPC1 to ComboBox_EPC6, in that order (row i of the tags seen is item i in all six;
    // ComboBox_EPC2 follows the answer's last tag).
    std::array<QComboBox*, 6> epcLists() const;

    // The inventory interval of "Query Tag": 100 ms for the items below 100 ms and for typed
    // text matching none.
    void ComboBox_IntervalTimeChange(QObject* Sender);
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

    // Write, block write and block erase on the tag chosen in ComboBox_EPC2. The execute handler
    // of Action_ShowOrChangeData, _write and _BlockErase tells them apart by the sender;
    // Action_ShowOrChangeData itself only runs the shared checks.
    void Action_ShowOrChangeDataExecute(QObject* Sender);
    void Button_writeblockClick(QObject* Sender);
    // "Clear": empties "Tags read".
    void Button16Click(QObject* Sender);
    // Memory lock of one area of the tag chosen in ComboBox_EPC1; permanent levels ask first.
    void Action_SetProtectStateExecute(QObject* Sender);
    // The enabling rule of the page and of "Read Tags", "Tags read" and "Read".
    void Action_SetProtectStateUpdate(QObject* Sender);
    // Kill the tag chosen in ComboBox_EPC3, after a question; write a new EPC into the one tag in
    // the field.
    void Action_DestroyCardExecute(QObject* Sender);
    void Action_WriteEPC_G2Execute(QObject* Sender);
    // Read protection: of the tag chosen in ComboBox_EPC4, of the tag in the field, removal and
    // check.
    void Action_SetReadProtect_G2Execute(QObject* Sender);
    void Action_SetMultiReadProtect_G2Execute(QObject* Sender);
    void Action_RemoveReadProtect_G2Execute(QObject* Sender);
    void Action_CheckReadProtected_G2Execute(QObject* Sender);
    // EAS alarm bit of the tag chosen in ComboBox_EPC5, the alarm check loop ("Check Alarm",
    // Timer_G2_Alarm, Label_Alarm), and the permanent lock of a user block of the tag chosen in
    // ComboBox_EPC6.
    void Action_SetEASAlarm_G2Execute(QObject* Sender);
    void Action_CheckEASAlarm_G2Execute(QObject* Sender);
    void Timer_G2_AlarmTimer(QObject* Sender);
    void Action_LockUserBlock_G2Execute(QObject* Sender);

private:
    void build();
    void bindEvents();
    void bindTagsSeen();
    // The creation defaults: the interval and block lists, the radio choices, timers stopped.
    void create();

    // One read of the memory read loop with the current fields; WithoutCloseCheck when an empty
    // mask field ends the tick quietly.
    TickEnd readTagMemoryOnce();
    // Releases "Read" and stops its loop before the message box, so no read runs behind it.
    void refuseReading(const QString& message);
    void showReadValue(const QString& value);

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
    std::optional<std::uint8_t> loadWriteData(std::array<std::uint8_t, kTagDataBufferBytes>& data);
    void writeMemory(const MemoryAccess& access);
    void eraseMemory(const MemoryAccess& access);
    // AddCmdLog with the low byte of fLastResult.
    void logResult(const char* CmdName, const char* Caption, std::int32_t TagErrorCode);
    // A handler's own status line: the time, then text (UTF-8).
    void showOwnStatus(const char* text);
    // Runs the enabling rule's steps for the conditions worked out from the controls.
    void applyTagAccessEnabling(const EnablingConditions& c);
    // One alarm check while "Check Alarm" is down.
    void checkAlarmOnce();

    Events binder_;
};

} // namespace vq::tag_access
