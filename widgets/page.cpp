/*
 * Forms the common base of the window's pages: logging, status text and poll ticks pass on to the
 * shell's PageServices, while the conversions wrap the vq functions so that pages deal in QString.
 * The event hooks do nothing unless a page overrides them. The driver-call fields are references
 * into the services' ReaderCall, so a result stored through one page is what another page on that
 * ReaderCall reads next.
 */
#include "widgets/page.h"

#include "log/UHFReader_Head.h"
#include "log/convert.h"
#include "widgets/clock.h"
#include "widgets/message_boxes.h"

#include <QByteArray>

#include <string_view>

namespace vq::widgets {

// The three references are bound once, here, so the ReaderCall behind services must outlive the
// page.
Page::Page(PageServices& services, QWidget* parent)
    : QWidget(parent), services_(services), fReaderAddr(services.readerCall().fReaderAddr),
      fTagError(services.readerCall().fTagError), fLastResult(services.readerCall().fLastResult) {}

Page::~Page() {
    // The children outlive the page's own members; their signals must not reach its handlers.
    const auto objects = findChildren<QObject*>();
    for (QObject* object : objects)
        QObject::disconnect(object, nullptr, this, nullptr);
}

void Page::operatorChangedPage(const PageChange&) {}

void Page::windowClosing() {}

void Page::AddCmdLog(const QString& CmdName, const QString& Caption, std::uint8_t ResultCode,
                     std::int32_t TagErrorCode) {
    services_.AddCmdLog(CmdName, Caption, ResultCode, TagErrorCode);
}

void Page::SetStatusText(int panel, const QString& text) {
    services_.SetStatusText(panel, text);
}

QString Page::StatusText(int panel) const {
    return services_.StatusText(panel);
}

void Page::inform(const std::string& text) {
    MessageBoxes::information(window(), QString::fromStdString(text));
}

void Page::runPollTick(bool& busy, const std::function<TickEnd()>& body) {
    services_.runPollTick(busy, body);
}

QString Page::getStr(const std::uint8_t* bytes, std::int32_t count) {
    const std::string chars = vq::getStr(bytes, count);
    // Latin-1 maps each byte to one character: 0xE2 becomes U+00E2, which getHexStr turns back
    // into 0xE2. Passing the size keeps zero bytes in the string.
    return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}

QString Page::getHexStr(const QString& text) {
    const QByteArray chars = text.toLatin1();
    return QString::fromStdString(
        vq::getHexStr(std::string_view(chars.constData(), static_cast<std::size_t>(chars.size()))));
}

std::size_t Page::getCharStr(const QString& hex, std::uint8_t* buf, std::size_t bufSize) {
    // Characters outside Latin-1 become '?', which ends the conversion like any bad pair.
    const QByteArray text = hex.toLatin1();
    // The view only borrows the characters, so text has to stay alive through the call.
    return vq::getCharStr(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                          buf, bufSize);
}

std::int32_t Page::StrToInt(const QString& text) {
    return vq::StrToInt(text.toStdString());
}

std::int32_t Page::HexToInt(const QString& hex) {
    return vq::HexToInt(hex.toStdString());
}

QString Page::TimeText() {
    return timeText();
}

} // namespace vq::widgets
