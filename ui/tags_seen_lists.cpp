// The list of the tags seen on TabSheet1, ListView_EPC: it follows what the "Read Tags" inventory
// reports through widgets::TagsSeen.
#include "ui/fUHFReaderdemomain.h"

#include "inventory/read_rules.h"
#include "widgets/tags_seen.h"

#include <QTreeWidget>

namespace {

// Sub-item k of a row is column k + 1 of the list view; column 0 is the row caption "No.".
constexpr int kCountSubItem = 2;

int columnOf(int subItem) {
    return subItem + 1;
}

} // namespace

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
    connect(&seen, &TagsSeen::cleared, this, [this] { ListView_EPC->clear(); });
    // New rows are appended in one go, only the counts that moved are rewritten.
    connect(&seen, &TagsSeen::updated, this, [this](const vq::widgets::TagsSeenUpdate& update) {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(update.newRows.size());
        int number = update.firstNewRow;
        for (const vq::widgets::TagSeen& tag : update.newRows) {
            auto* item = new QTreeWidgetItem();
            item->setText(0, QString::number(++number));
            SetSubItemIfChanged(item, 1, tag.lengthHex);
            UpdateReadCount(item, 0, tag.epc);
            SetSubItemIfChanged(item, kCountSubItem, tag.count);
            rows << item;
        }
        ListView_EPC->addTopLevelItems(rows);

        for (const auto& [row, count] : update.counts)
            SetSubItemIfChanged(ListView_EPC->topLevelItem(row), kCountSubItem, count);
    });
}
