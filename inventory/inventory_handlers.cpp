// The "Read Tags" inventory loop: start and stop, one inventory per tick, and the tags seen.
#include "inventory/read_tags_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "inventory/read_rules.h"
#include "protocol/messages.h"
#include "reads/tool_read_log.h"
#include "widgets/read_tags_link.h"
#include "widgets/save_file.h"
#include "widgets/tags_seen.h"
#include "widgets/toolkit.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace vq::inventory {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Hands what one answer changed to the tags seen: new rows in one go, only the counts that
// moved, and the row of the tag reported last.
void ReadTagsPage::showSeen(std::span<const proto::InventoryRecord> records) {
    const ApplyResult changes = table_.apply(records);
    widgets::TagsSeenUpdate update;
    update.firstNewRow = changes.newRows.empty() ? 0 : static_cast<int>(changes.newRows.front());
    update.newRows.reserve(static_cast<qsizetype>(changes.newRows.size()));
    for (const std::size_t r : changes.newRows) {
        const TagRow row = table_.row(r);
        // Further sightings in this same answer have already moved the table's count on.
        update.newRows.push_back({qs(row.epc), qs(row.lengthHex), qs(row.count)});
    }
    for (const std::size_t r : changes.updatedRows)
        update.counts.push_back({static_cast<int>(r), qs(table_.countText(r))});
    if (changes.lastRow)
        update.lastRow = static_cast<int>(*changes.lastRow);
    seen_.apply(update);
}

void ReadTagsPage::Action_OpenTestModeExecute(QObject*) {
    if (!SpeedButton_Query->isChecked()) {
        AddCmdLog(QStringLiteral("Inventory"), QStringLiteral("Exit Query"), 0, -1);
        Timer_Test_->stop();
        return; // the memory read loop goes on until the page is left
    }
    // The read loop's own checks decide whether it runs; the inventory starts either way.
    link_.startInventory();
    table_.clear();
    seen_.clear();
    Timer_Test_->start();
}

void ReadTagsPage::Timer_Test_Timer(QObject* Sender) {
    Action_InventoryExecute(Sender);
}

void ReadTagsPage::Action_InventoryExecute(QObject*) {
    runPollTick(fInventoryBusy, [this] {
        std::array<std::uint8_t, proto::kInventoryListSize> answer{};
        std::int32_t totalLength = 0;
        std::int32_t tagCount = 0;
        fLastResult =
            Inventory_G2(&fReaderAddr, answer.data(), &totalLength, &tagCount, PortHandle());
        const std::vector<proto::InventoryRecord> records =
            proto::inventoryRecords(fLastResult, answer, totalLength, tagCount);
        if (!records.empty())
            showSeen(records);
        if (reads::ToolReadLog* log = services().readLog(); log && !records.empty()) {
            std::vector<std::string> epcs;
            epcs.reserve(records.size());
            for (const auto& record : records)
                epcs.push_back(record.epcHex);
            log->inventoryTick(std::chrono::system_clock::now(), PortHandle(), epcs);
        }
        // A release handled while the driver ran stopped the timer: that stop logged already.
        if (Timer_Test_->isActive() && fLastResult != 0)
            AddCmdLog(QStringLiteral("Inventory"), QStringLiteral("Query Tag"),
                      static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
        return widgets::TickEnd::CloseCheck;
    });
}

void ReadTagsPage::Button6Click(QObject*) {
    Edit1->selectAll();
    // Also an empty text: the clipboard then holds the empty text.
    QGuiApplication::clipboard()->setText(Edit1->text());
}

void ReadTagsPage::Label21Click(QObject*) {
    QDesktopServices::openUrl(QUrl::fromUserInput(Label21->text()));
}

void ReadTagsPage::SaveAsTextClick(QObject*) {
    QString text = Memo_DataShow->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    widgets::saveToChosenFile(this,
                              {.title = QStringLiteral("Save as text"),
                               .filter = QStringLiteral("Text files (*.txt)"),
                               .suffix = QStringLiteral("txt")},
                              text.toUtf8());
}

} // namespace vq::inventory
