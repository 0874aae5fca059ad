// The lists of the tags seen: ListView_EPC on TabSheet1 and the six EPC lists of TabSheet2
// follow what the "Read Tags" inventory reports through widgets::TagsSeen.
#include "ui/fUHFReaderdemomain.h"

#include "inventory/read_rules.h"
#include "widgets/tags_seen.h"

#include <QComboBox>
#include <QStringList>
#include <QTreeWidget>

namespace {

// Sub-item k of a row is column k + 1 of the list view; column 0 is the row caption "No.".
constexpr int kCountSubItem = 2;

int columnOf(int subItem) {
    return subItem + 1;
}

} // namespace

std::array<QComboBox*, 6> TfrmUHFReaderdemomain::epcLists() const {
    return {ComboBox_EPC1, ComboBox_EPC2, ComboBox_EPC3,
            ComboBox_EPC4, ComboBox_EPC5, ComboBox_EPC6};
}

void TfrmUHFReaderdemomain::UpdateReadCount(QTreeWidgetItem* Item, int Column,
                                            const QString& Text) {
    const std::string next = vq::inventory::countAfterSighting(
        Item->text(columnOf(Column)).toStdString(),
        Item->text(columnOf(kCountSubItem)).toStdString(), Text.toStdString());
    Item->setText(columnOf(kCountSubItem), QString::fromStdString(next));
    SetSubItemIfChanged(Item, Column, Text);
}

void TfrmUHFReaderdemomain::SetSubItemIfChanged(QTreeWidgetItem* Item, int Column,
                                                const QString& Text) {
    if (Item->text(columnOf(Column)) != Text)
        Item->setText(columnOf(Column), Text);
}

void TfrmUHFReaderdemomain::bindTagsSeen() {
    using vq::widgets::TagsSeen;
    TagsSeen& seen = model<TagsSeen>();
    connect(&seen, &TagsSeen::cleared, this, [this] {
        ListView_EPC->clear();
        for (QComboBox* list : epcLists())
            list->clear(); // items and shown text
    });
    // New rows and items are appended in one go, only the counts that moved are rewritten.
    connect(&seen, &TagsSeen::updated, this, [this](const vq::widgets::TagsSeenUpdate& update) {
        QList<QTreeWidgetItem*> rows;
        QStringList epcs;
        rows.reserve(update.newRows.size());
        epcs.reserve(update.newRows.size());
        int number = update.firstNewRow;
        for (const vq::widgets::TagSeen& tag : update.newRows) {
            auto* item = new QTreeWidgetItem();
            item->setText(0, QString::number(++number));
            SetSubItemIfChanged(item, 1, tag.lengthHex);
            UpdateReadCount(item, 0, tag.epc);
            SetSubItemIfChanged(item, kCountSubItem, tag.count);
            rows << item;
            epcs << tag.epc;
        }
        ListView_EPC->addTopLevelItems(rows);
        for (QComboBox* list : epcLists())
            list->addItems(epcs);

        for (const auto& [row, count] : update.counts)
            SetSubItemIfChanged(ListView_EPC->topLevelItem(row), kCountSubItem, count);

        if (update.lastRow) {
            // The memory read loop reads the tag in ComboBox_EPC2: the one reported last.
            for (QComboBox* list : epcLists())
                list->setCurrentIndex(list == ComboBox_EPC2 ? *update.lastRow : 0);
        }
    });
}
