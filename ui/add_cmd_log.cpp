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
