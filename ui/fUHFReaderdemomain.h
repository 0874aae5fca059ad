#pragma once

#include "ports/connection.h"
#include "ports/port_controls.h"
#include "ports/port_services.h"
#include "ui/main_window_controls.h"
#include "ui/operation_state.h"
#include "widgets/action_list.h"
#include "widgets/event_binder.h"
#include "widgets/handler_guard.h"
#include "widgets/page.h"
#include "widgets/toolkit.h"

#include <QChar>
#include <QMainWindow>
#include <QString>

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

// The main window, a shell around its pages: the frame, the page control, the status bar, the
// action list, the connection and the port handlers, AddCmdLog, and the services each page gets
// (widgets::PageServices). The pages are classes of their own in their feature folders, made from
// the registry (ui/page_registry.h); they reach the shell only through those services and meet
// one another only in the shared models. The shell's own controls and action list are private
// (vq::ui::MainWindowControls), and so is its state: which port is open (vq::ports::Connection,
// read by anyone through connection(), changed by the port handlers through its named operations
// only) and the fields every driver call shares (OperationState, read through operation()).
class TfrmUHFReaderdemomain : public QMainWindow,
                              private vq::widgets::PageServices,
                              private vq::ports::PortServices,
                              private vq::ui::MainWindowControls,
                              private vq::ui::OperationState {
    Q_OBJECT
public:
    using Events = vq::widgets::EventBinder<TfrmUHFReaderdemomain>;
    using TickEnd = vq::widgets::TickEnd;

    explicit TfrmUHFReaderdemomain(QWidget* parent = nullptr);
    ~TfrmUHFReaderdemomain() override;

    // ==== shell: connection and operation state ==============================================
    // Read-only; the port handlers (TabSheet1's page) are the connection's only writers.
    const vq::ports::Connection& connection() const override { return connection_; }
    const vq::ui::OperationState& operation() const { return *this; }
    // The number of the COM port through which every driver operation talks (the last argument
    // of every operation on an open port).
    std::int32_t PortHandle() const { return connection_.PortHandle(); }

    // ==== shell: methods ======================================================================
    // Shows the tabs the layout hides ("18000-6B Test", TabSheet1, TabSheet2) for operators who
    // need those pages (vq-uhf-tool --all-pages); captions, pages and page-change rules stay.
    void ShowAllPages();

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

    vq::widgets::HandlerGuard& handlerGuard() override { return *guard_; }

    // Handlers that events will run once they are written (named with Events::pending), of the
    // shell and of every page.
    QStringList unboundHandlers() const;

    // ==== shell: handlers =====================================================================
    void FormCreate(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void PageControl1Change(QObject* Sender);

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
    vq::ports::PortControls portControls_;

    // ==== services to the page of the port handlers (TabSheet1) ==============================
    vq::ports::Connection& connectionToChange() override { return connection_; }
    vq::ports::PortControls& portControlsMade() override { return portControls_; }
    void showFirstPage() override;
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
    void buildPages();
    void bindEvents();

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

    vq::ports::Connection connection_;
    std::unique_ptr<vq::widgets::HandlerGuard> guard_;
    std::unique_ptr<Events> binder_;
    bool centred_ = false;

    // Tests reach the controls and arrange the state through this (tests/ui/window_state.h); the
    // program defines it nowhere.
    friend struct TfrmUHFReaderdemomainTestAccess;
};
