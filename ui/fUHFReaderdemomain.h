#pragma once

#include "ports/connection.h"
#include "tag_access/tag_access.h"
#include "ui/main_window_controls.h"
#include "ui/operation_state.h"
#include "widgets/action_list.h"
#include "widgets/event_binder.h"
#include "widgets/handler_guard.h"
#include "widgets/page.h"
#include "widgets/toolkit.h"
#include "widgets/wait_cursor.h"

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
#include <typeindex>
#include <vector>

namespace vq::reads {
class ToolReadLog;
}

// The main window: its controls (named as the window definition names them), actions, timers,
// connection state and handlers. Controls, actions and timers are private
// (vq::ui::MainWindowControls): the handlers, as members, are the only code that touches them.
//
// How a feature adds handlers (tag_access/ is the example):
// - declare each handler in the feature's section below as
//       void Action_OpenCOMExecute(QObject* Sender);
//   define it in <feature>/*_handlers.cpp and list that file in <feature>/CMakeLists.txt;
// - bind its events in <feature>/<feature>_events.cpp, bind<Feature>Events(), with member
//   pointers (on.onClick(Button16, &W::Button16Click)): a misspelt handler does not compile, and
//   every handler runs under the conversion guard; an event whose handler is not written yet is
//   named with on.pending("Name") and listed by unboundHandlers();
// - a polling timer's tick is one runPollTick() call with the loop's busy flag;
// - the state is private: which port is open (vq::ports::Connection, read by anyone through
//   connection(), changed by the port handlers through its named operations only) and the state
//   of the operations in progress (OperationState, read through operation()); helpers that
//   write it are members of the feature's section.
class TfrmUHFReaderdemomain : public QMainWindow,
                              private vq::widgets::PageServices,
                              private vq::ui::MainWindowControls,
                              private vq::ui::OperationState {
    Q_OBJECT
public:
    using Events = vq::widgets::EventBinder<TfrmUHFReaderdemomain>;
    using TickEnd = vq::widgets::TickEnd;

    explicit TfrmUHFReaderdemomain(QWidget* parent = nullptr);
    ~TfrmUHFReaderdemomain() override;

    // ==== shell: connection and operation state ==============================================
    // Read-only; the handlers are their only writers.
    const vq::ports::Connection& connection() const override { return connection_; }
    const vq::ui::OperationState& operation() const { return *this; }
    // The number of the COM port through which every driver operation talks (the last argument
    // of every operation on an open port).
    std::int32_t PortHandle() const { return connection_.PortHandle(); }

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
                   std::int32_t TagErrorCode) override;

    // Status bar panels; panel 0 is the log line. Handlers writing their own line use
    // SetStatusText(0, TimeText() + " \"Read\" over").
    void SetStatusText(int panel, const QString& text) override;
    QString StatusText(int panel) const override;
    static QString TimeText(); // "hh:mm:ss", local
    // An information box with an OK button and the title "Information".
    void inform(const std::string& text);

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

    vq::widgets::HandlerGuard& handlerGuard() override { return *guard_; }

    // Handlers that events will run once they are written (named with Events::pending), of the
    // shell and of every page.
    QStringList unboundHandlers() const;

    // ==== shell: handlers =====================================================================
    void FormCreate(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void PageControl1Change(QObject* Sender);

    // ==== ports (ui/ports_handlers.cpp) =======================================================
    // Open (automatic search, or the chosen port with a baud-rate search), close, switch between
    // the open ports; the open-port list, status panel 1 and fComReady follow.
    void Action_OpenCOMExecute(QObject* Sender);
    void Action_CloseCOMExecute(QObject* Sender);
    void ComboBox_AlreadyOpenCOMCloseUp(QObject* Sender);
    void ComboBox_COMChange(QObject* Sender);
    // Blanks the reader information fields and returns to "Read Tags" and the User band.
    void ClearLastInfo();
    // Reads the reader's information (on "Reader Parameter"); fLastResult holds the driver's
    // result afterwards.
    void readReaderInformation();
    // The COM number of a port item: " COM12" of the port selector, "COM12" of the open-port
    // list. Throws vq::ConvertError when the item names no number.
    static std::int32_t PortNumber(const QString& item);

private:
    // After an open: asks the reader for its information; when none answers, says so, closes the
    // port again and makes the listed port current once more. Returns whether a reader answered.
    bool readerAnswersAfterOpen(vq::widgets::WaitCursor& cursor);
    // The selected entry of the open-port list becomes the current port (when there is one).
    void returnToSelectedPort();
    // Closes port and opens it afresh at any reader address with fBaudIndex, so that whichever
    // reader answers there is found, and a baud rate written since is picked up. The result of
    // the open; handle receives the driver's handle.
    std::int32_t reopenPort(std::int32_t port, std::int32_t& handle);

public:
    // ==== the tags seen (ui/tags_seen_lists.cpp) ============================================
    // ListView_EPC and ComboBox_EPC1..6 list the tags "Read Tags" has seen (row i is item i in
    // all seven); ComboBox_EPC2 follows the answer's last tag.
    // Row procedures of the tag list. Column counts sub-items: sub-item 0 is the "ID" column,
    // 1 the length byte, 2 the count ("Times"). UpdateReadCount moves the count on when the
    // sub-item already shows Text, else shows Text and restarts the count at "1".
    static void UpdateReadCount(class QTreeWidgetItem* Item, int Column, const QString& Text);
    static void SetSubItemIfChanged(class QTreeWidgetItem* Item, int Column, const QString& Text);
    // ComboBox_EPC1 to ComboBox_EPC6, in that order.
    std::array<QComboBox*, 6> epcLists() const;

private:
    void bindTagsSeen();

public:
    // ==== tag access (tag_access/*_handlers.cpp) ================================================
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

private:
    // One read of the memory read loop with the current fields; WithoutCloseCheck when an empty
    // mask field ends the tick quietly.
    TickEnd readTagMemoryOnce();
    // Releases "Read" and stops its loop before the message box, so no read runs behind it.
    void refuseReading(const QString& message);
    void showReadValue(const QString& value);

public:
    // Write, block write and block erase on the tag chosen in ComboBox_EPC2
    // (tag_access/memory_write_handlers.cpp). The execute handler of Action_ShowOrChangeData,
    // _write and _BlockErase tells them apart by the sender; Action_ShowOrChangeData itself only
    // runs the shared checks.
    void Action_ShowOrChangeDataExecute(QObject* Sender);
    void Button_writeblockClick(QObject* Sender);
    // "Clear": empties "Tags read".
    void Button16Click(QObject* Sender);
    // Memory lock of one area of the tag chosen in ComboBox_EPC1; permanent levels ask first
    // (tag_access/memory_lock_handlers.cpp).
    void Action_SetProtectStateExecute(QObject* Sender);
    // The enabling rule of the tag-access page and of "Read Tags", "Tags read" and "Read".
    void Action_SetProtectStateUpdate(QObject* Sender);
    // Kill the tag chosen in ComboBox_EPC3, after a question; write a new EPC into the one tag in
    // the field (tag_access/kill_write_epc_handlers.cpp).
    void Action_DestroyCardExecute(QObject* Sender);
    void Action_WriteEPC_G2Execute(QObject* Sender);
    // Read protection: of the tag chosen in ComboBox_EPC4, of the tag in the field, removal and
    // check (tag_access/read_protection_handlers.cpp).
    void Action_SetReadProtect_G2Execute(QObject* Sender);
    void Action_SetMultiReadProtect_G2Execute(QObject* Sender);
    void Action_RemoveReadProtect_G2Execute(QObject* Sender);
    void Action_CheckReadProtected_G2Execute(QObject* Sender);
    // EAS alarm bit of the tag chosen in ComboBox_EPC5, the alarm check loop ("Check Alarm",
    // Timer_G2_Alarm, Label_Alarm), and the permanent lock of a user block of the tag chosen in
    // ComboBox_EPC6 (tag_access/alarm_user_block_handlers.cpp).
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
    loadWriteData(std::array<std::uint8_t, vq::tag_access::kTagDataBufferBytes>& data);
    void writeMemory(const MemoryAccess& access);
    void eraseMemory(const MemoryAccess& access);
    // AddCmdLog with the low byte of fLastResult.
    void logResult(const char* CmdName, const char* Caption, std::int32_t TagErrorCode);
    // A handler's own status line: the time, then text (UTF-8).
    void showOwnStatus(const char* text);
    // Runs the enabling rule's steps for the conditions worked out from the controls.
    void applyTagAccessEnabling(const vq::tag_access::EnablingConditions& c);
    // One alarm check while "Check Alarm" is down.
    void checkAlarmOnce();

public:
    // ==== read log (vq-uhf-tool --log) ========================================================
    // Every tag the window reads from now on is appended to log (not owned; null: none): the
    // EPCs of each inventory tick, each value of "Tags read", the IDs of each 6B query tick.
    void setReadLog(vq::reads::ToolReadLog* log) { fReadLog = log; }

private:
    vq::reads::ToolReadLog* fReadLog = nullptr;

    // ==== services to the pages ===============================================================
    vq::widgets::ReaderCall& readerCall() override { return *this; }
    vq::reads::ToolReadLog* readLog() const override { return fReadLog; }
    vq::widgets::ActionList& actions() override { return *ActionList1; }
    // The port controls of "Read Tags" (GroupBox_COM), whose handlers are the port handlers.
    QWidget* portControls(QWidget* parent) override;
    QObject& sharedModel(std::type_index type, QObject* (*make)(QObject* parent)) override;
    std::map<std::type_index, QObject*> models_;
    // The pages, in the order of their tabs (ui/page_registry.h).
    std::vector<vq::widgets::Page*> pages_;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    void buildStatusBar();
    void buildActions();
    void buildTimers();
    void buildPages();
    void bindReaderSettings();
    void buildPageSheet1();
    void buildPageSheet2();
    void bindEvents();
    void bindShellEvents(Events& on);
    void bindPortEvents(Events& on);
    void bindEpcEvents(Events& on);

    // One tick of a polling loop. While busy is set (a tick from a message loop nested inside the
    // running one) it does nothing at all, not even the close check. Otherwise it sets busy, runs
    // body under a guard that clears busy on every way out, an exception included, and then
    // closes the window when a close was asked for meanwhile, unless body answered
    // TickEnd::WithoutCloseCheck.
    void runPollTick(bool& busy, const std::function<TickEnd()>& body) override;
    // After a tick: when the driver has re-opened the current port since the last look (its
    // reader was unplugged and came back), the status line says so.
    void NoteReconnection();
    std::map<std::int32_t, std::int32_t> reconnectionsSeen_;
    void installHexKeyFilter();

    vq::ports::Connection connection_;
    std::unique_ptr<vq::widgets::HandlerGuard> guard_;
    std::unique_ptr<Events> binder_;
    bool centred_ = false;

    // Tests reach the controls and arrange the state through this (tests/ui/window_state.h); the
    // program defines it nowhere.
    friend struct TfrmUHFReaderdemomainTestAccess;
};
