#include "ui/fUHFReaderdemomain.h"

#include "log/UHFReader_Head.h"
#include "widgets/message_boxes.h"

#include <string>

void TfrmUHFReaderdemomain::AddCmdLog(const QString& CmdName, const QString& Caption,
                                      std::uint8_t ResultCode, std::int32_t TagErrorCode) {
    Q_UNUSED(CmdName);
    if (vq::cmdReportNeedsBox(ResultCode, TagErrorCode))
        vq::widgets::MessageBoxes::information(
            this, QString::fromStdString(vq::cmdReportText(ResultCode, TagErrorCode)),
            QStringLiteral("Error Information"));
    fTagError = -1;
    // The time is taken after the box closed: this line replaces whatever was written meanwhile.
    SetStatusText(
        0, QString::fromStdString(vq::cmdLogLine(TimeText().toStdString(), Caption.toStdString(),
                                                 ResultCode, TagErrorCode)));
}

QString TfrmUHFReaderdemomain::getStr(const std::uint8_t* bytes, std::int32_t count) {
    const std::string chars = vq::getStr(bytes, count);
    return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}

QString TfrmUHFReaderdemomain::getHexStr(const QString& text) {
    const QByteArray chars = text.toLatin1();
    return QString::fromStdString(
        vq::getHexStr(std::string_view(chars.constData(), static_cast<std::size_t>(chars.size()))));
}

std::size_t TfrmUHFReaderdemomain::getCharStr(const QString& hex, std::uint8_t* buf,
                                              std::size_t bufSize) {
    // Characters outside Latin-1 become '?', which ends the conversion like any bad pair.
    const QByteArray text = hex.toLatin1();
    return vq::getCharStr(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                          buf, bufSize);
}
