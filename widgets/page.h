#pragma once

#include "ports/connection.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace vq::reads {
class ToolReadLog;
}

namespace vq::widgets {

class ActionList;
class HandlerGuard;

// How a polling tick ends (PageServices::runPollTick).
enum class TickEnd { CloseCheck, WithoutCloseCheck };

// The fields every driver operation of the window shares, under the names the window definition
// gives them.
struct ReaderCall {
    // Passed by reference first to every driver operation, which writes back the address the
    // reader answered from; set by the port handlers and by an address write.
    std::uint8_t fReaderAddr = 0;
    std::int32_t fTagError = -1;  // the tag's error code, -1 for none; AddCmdLog sets it back
    std::int32_t fLastResult = 0; // result of the last driver operation other than ports
};

// What the shell gives every page. The connection is read-only here: only the port handlers
// change it.
class PageServices {
public:
    // Which port is open and current, whether one is listed, the baud code of later opens.
    virtual const ports::Connection& connection() const = 0;
    virtual ReaderCall& readerCall() = 0;

    // The report step after a driver call: status line, and the "Error Information" box when a
    // tag reported an error; fTagError goes back to -1. CmdName is shown nowhere.
    virtual void AddCmdLog(const QString& CmdName, const QString& Caption, std::uint8_t ResultCode,
                           std::int32_t TagErrorCode) = 0;
    // Status bar panels; panel 0 is the log line.
    virtual void SetStatusText(int panel, const QString& text) = 0;
    virtual QString StatusText(int panel) const = 0;

    // Where the tags the window reads go with --log; null without.
    virtual reads::ToolReadLog* readLog() const = 0;

    // One tick of a polling loop. While busy is set (a tick from a message loop nested inside the
    // running one) it does nothing at all, not even the close check. Otherwise it sets busy, runs
    // body under a guard that clears busy on every way out, an exception included, and then
    // closes the window when a close was asked for meanwhile, unless body answered
    // TickEnd::WithoutCloseCheck.
    virtual void runPollTick(bool& busy, const std::function<TickEnd()>& body) = 0;

    // What a page binds its events with: the handler boundary and the window's action list.
    virtual HandlerGuard& handlerGuard() = 0;
    virtual ActionList& actions() = 0;
    // The port controls (open, close, the open ports), made in parent where a page shows them;
    // their handlers are the only ones that change the connection.
    virtual QWidget* portControls(QWidget* parent) = 0;

    // A model that pages share (the tags seen, the reader's settings, ...): one per window and
    // type, made on first request. Pages meet there rather than in each other's widgets.
    template <class Model> Model& model() {
        return static_cast<Model&>(sharedModel(
            typeid(Model), [](QObject* parent) -> QObject* { return new Model(parent); }));
    }

protected:
    ~PageServices() = default;
    virtual QObject& sharedModel(std::type_index type, QObject* (*make)(QObject* parent)) = 0;
};

// The operator picked the tab of another page (PageControl1Change): what each page's loops need
// to know of it.
struct PageChange {
    const QWidget* shown = nullptr;    // the page now shown
    const QWidget* previous = nullptr; // the page shown before
    bool firstPageShown = false;       // the page shown is the first, "Read Tags"
};

// A page of the window: its controls, its state and its handlers, which reach the rest of the
// window only through the shell's services and the shared models.
class Page : public QWidget {
    Q_OBJECT
public:
    ~Page() override;

    // Handlers that events will run once they are written (EventBinder::pending).
    virtual QStringList unboundHandlers() const = 0;
    // The operator picked another tab: the page stops the loops that must not run on (releasing
    // their toggles from code, which runs none of their stop steps).
    virtual void operatorChangedPage(const PageChange& change);
    // The window is closing (it never refuses): the page hides the windows of its own.
    virtual void windowClosing();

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
    static QString TimeText(); // "hh:mm:ss", local

protected:
    Page(PageServices& services, QWidget* parent);

    PageServices& services() const { return services_; }
    std::int32_t PortHandle() const { return services_.connection().PortHandle(); }
    void AddCmdLog(const QString& CmdName, const QString& Caption, std::uint8_t ResultCode,
                   std::int32_t TagErrorCode);
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;
    // An information box with an OK button and the title "Information", over the window.
    void inform(const std::string& text);
    void runPollTick(bool& busy, const std::function<TickEnd()>& body);

private:
    PageServices& services_;

protected:
    // The window's shared driver-call fields (ReaderCall), under their own names.
    std::uint8_t& fReaderAddr;
    std::int32_t& fTagError;
    std::int32_t& fLastResult;
};

} // namespace vq::widgets
