// The "Read Tags" inventory loop of the main window: start and stop, interval, one inventory per
// tick, and the tag list with its six EPC lists.
#include "ui/fUHFReaderdemomain.h"

#include "driver/UHFReader_DLL_Head.h"
#include "inventory/inventory_answer.h"
#include "inventory/read_rules.h"
#include "inventory/tag_table.h"
#include "reads/tool_read_log.h"

#include <QComboBox>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <array>
#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace {

// Sub-item k of a row is column k + 1 of the list view; column 0 is the row caption "No.".
constexpr int kCountSubItem = 2;

int columnOf(int subItem) {
    return subItem + 1;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Owned by the window as a child object, so the window's own code needs no knowledge of it.
class TfrmUHFReaderdemomain::TagListIndex : public QObject {
public:
    using QObject::QObject;

    vq::inventory::TagTable table;

    // Mirrors what one answer changed into the list view and the six EPC lists: new rows and
    // items are appended in one go, only the counts that moved are rewritten.
    void show(TfrmUHFReaderdemomain& w, std::span<const vq::inventory::TagRecord> records) {
        const vq::inventory::ApplyResult changes = table.apply(records);

        QList<QTreeWidgetItem*> rows;
        QStringList epcs;
        rows.reserve(static_cast<qsizetype>(changes.newRows.size()));
        epcs.reserve(static_cast<qsizetype>(changes.newRows.size()));
        for (const std::size_t r : changes.newRows) {
            const vq::inventory::TagRow row = table.row(r);
            auto* item = new QTreeWidgetItem();
            item->setText(0, QString::number(r + 1));
            SetSubItemIfChanged(item, 1, qs(row.lengthHex));
            UpdateReadCount(item, 0, qs(row.epc));
            // Further sightings in this same answer have already moved the table's count on.
            SetSubItemIfChanged(item, kCountSubItem, qs(row.count));
            rows << item;
            epcs << qs(row.epc);
        }
        w.ListView_EPC->addTopLevelItems(rows);
        for (QComboBox* list : w.epcLists())
            list->addItems(epcs);

        for (const std::size_t r : changes.updatedRows)
            SetSubItemIfChanged(w.ListView_EPC->topLevelItem(static_cast<int>(r)), kCountSubItem,
                                qs(table.countText(r)));

        if (changes.lastRow) {
            // The memory read loop reads the tag in ComboBox_EPC2: the one reported last.
            for (QComboBox* list : w.epcLists())
                list->setCurrentIndex(list == w.ComboBox_EPC2 ? static_cast<int>(*changes.lastRow)
                                                              : 0);
        }
    }
};

TfrmUHFReaderdemomain::TagListIndex& TfrmUHFReaderdemomain::tagListIndex() {
    if (!fTagListIndex)
        fTagListIndex = new TagListIndex(this);
    return *fTagListIndex;
}

std::array<QComboBox*, 6> TfrmUHFReaderdemomain::epcLists() const {
    return {ComboBox_EPC1, ComboBox_EPC2, ComboBox_EPC3,
            ComboBox_EPC4, ComboBox_EPC5, ComboBox_EPC6};
}

void TfrmUHFReaderdemomain::UpdateReadCount(QTreeWidgetItem* Item, int Column,
                                            const QString& Text) {
    const std::string next = vq::inventory::countAfterSighting(
        Item->text(columnOf(Column)).toStdString(),
        Item->text(columnOf(kCountSubItem)).toStdString(), Text.toStdString());
    Item->setText(columnOf(kCountSubItem), qs(next));
    SetSubItemIfChanged(Item, Column, Text);
}

void TfrmUHFReaderdemomain::SetSubItemIfChanged(QTreeWidgetItem* Item, int Column,
                                                const QString& Text) {
    if (Item->text(columnOf(Column)) != Text)
        Item->setText(columnOf(Column), Text);
}

void TfrmUHFReaderdemomain::Action_OpenTestModeExecute(QObject*) {
    if (!SpeedButton_Query->isChecked()) {
        AddCmdLog(QStringLiteral("Inventory"), QStringLiteral("Exit Query"), 0, -1);
        Timer_Test_->stop();
        return; // the memory read loop goes on until the page is left
    }
    // The read loop's own checks decide whether it runs; the inventory starts either way.
    SpeedButton_Read_G2->setChecked(true);
    SpeedButton_Read_G2Click(SpeedButton_Read_G2);
    ListView_EPC->clear();
    tagListIndex().table.clear();
    Timer_Test_->start();
    for (QComboBox* list : epcLists())
        list->clear(); // items and shown text
}

void TfrmUHFReaderdemomain::ComboBox_IntervalTimeChange(QObject*) {
    // Typed text counts as the item it spells, if any; the pick of an item is its own text.
    const int index =
        ComboBox_IntervalTime->findText(ComboBox_IntervalTime->currentText(), Qt::MatchFixedString);
    Timer_Test_->setInterval(vq::inventory::inventoryIntervalMs(index));
}

void TfrmUHFReaderdemomain::Timer_Test_Timer(QObject* Sender) {
    Action_InventoryExecute(Sender);
}

void TfrmUHFReaderdemomain::Action_InventoryExecute(QObject*) {
    runPollTick(fInventoryBusy, [this] {
        std::array<std::uint8_t, vq::inventory::kAnswerBufferSize> answer{};
        std::int32_t totalLength = 0;
        std::int32_t tagCount = 0;
        fLastResult =
            Inventory_G2(&fReaderAddr, answer.data(), &totalLength, &tagCount, PortHandle());
        const std::vector<vq::inventory::TagRecord> records =
            vq::inventory::parseInventoryAnswer(fLastResult, answer, totalLength, tagCount);
        if (!records.empty())
            tagListIndex().show(*this, records);
        if (fReadLog && !records.empty()) {
            std::vector<std::string> epcs;
            for (const auto& record : records)
                epcs.push_back(record.epcHex);
            fReadLog->inventoryTick(std::chrono::system_clock::now(), PortHandle(), epcs);
        }
        // A release handled while the driver ran stopped the timer: that stop logged already.
        if (Timer_Test_->isActive() && fLastResult != 0)
            AddCmdLog(QStringLiteral("Inventory"), QStringLiteral("Query Tag"),
                      static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
        return TickEnd::CloseCheck;
    });
}
