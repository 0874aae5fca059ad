// The report steps the one-shot tag operations share.
#include "ui/fUHFReaderdemomain.h"

void TfrmUHFReaderdemomain::logResult(const char* CmdName, const char* Caption,
                                      std::int32_t TagErrorCode) {
    AddCmdLog(QString::fromUtf8(CmdName), QString::fromUtf8(Caption),
              static_cast<std::uint8_t>(fLastResult & 0xFF), TagErrorCode);
}

void TfrmUHFReaderdemomain::showOwnStatus(const char* text) {
    SetStatusText(0, TimeText() + QString::fromUtf8(text));
}
