// The report steps the one-shot tag operations share, and the inventory interval of "Query Tag".
#include "ui/fUHFReaderdemomain.h"

#include "inventory/read_rules.h"
#include "widgets/read_tags_link.h"

#include <QComboBox>

void TfrmUHFReaderdemomain::logResult(const char* CmdName, const char* Caption,
                                      std::int32_t TagErrorCode) {
    AddCmdLog(QString::fromUtf8(CmdName), QString::fromUtf8(Caption),
              static_cast<std::uint8_t>(fLastResult & 0xFF), TagErrorCode);
}

void TfrmUHFReaderdemomain::showOwnStatus(const char* text) {
    SetStatusText(0, TimeText() + QString::fromUtf8(text));
}

void TfrmUHFReaderdemomain::ComboBox_IntervalTimeChange(QObject*) {
    // Typed text counts as the item it spells, if any; the pick of an item is its own text.
    const int index =
        ComboBox_IntervalTime->findText(ComboBox_IntervalTime->currentText(), Qt::MatchFixedString);
    model<vq::widgets::ReadTagsLink>().setInventoryInterval(
        vq::inventory::inventoryIntervalMs(index));
}
