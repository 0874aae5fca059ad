// The report steps the one-shot tag operations share, and the inventory interval of "Query Tag".
#include "tag_access/tag_access_page.h"

#include "inventory/read_rules.h"
#include "widgets/read_tags_link.h"

#include <QComboBox>

namespace vq::tag_access {

void TagAccessPage::logResult(const char* CmdName, const char* Caption, std::int32_t TagErrorCode) {
    AddCmdLog(QString::fromUtf8(CmdName), QString::fromUtf8(Caption),
              static_cast<std::uint8_t>(fLastResult & 0xFF), TagErrorCode);
}

void TagAccessPage::showOwnStatus(const char* text) {
    SetStatusText(0, TimeText() + QString::fromUtf8(text));
}

void TagAccessPage::ComboBox_IntervalTimeChange(QObject*) {
    // Typed text counts as the item it spells, if any; the pick of an item is its own text.
    const int index =
        ComboBox_IntervalTime->findText(ComboBox_IntervalTime->currentText(), Qt::MatchFixedString);
    services().model<widgets::ReadTagsLink>().setInventoryInterval(
        vq::inventory::inventoryIntervalMs(index));
}

} // namespace vq::tag_access
