// The tag list's context menu on TabSheet1: the tags read leave the window by the clipboard or as
// a CSV file, for whoever takes the list on. Nothing of the page's layout changes.
#include "ports/ports_page.h"

#include "gs1/epc_uri.h"
#include "protocol/hex.h"
#include "reads/tag_list_csv.h"
#include "widgets/save_file.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include <vector>

namespace vq::ports {

namespace {

// Zero-based positions in ListView_EPC. The copy and save handlers read cells by them, so a change
// in the tree's column order must be repeated here.
constexpr int kEpcColumn = 1;   // "ID"
constexpr int kCountColumn = 3; // "Times"

// The EPC URI when the bytes hold a known encoding; empty for anything else.
std::string uriOf(const QString& epcHex) {
    // Text that does not parse as hex ends up like the Raw scheme: the CSV row keeps its EPC and
    // gets an empty URI.
    const auto bytes = proto::parseHex(epcHex.toStdString());
    if (!bytes || gs1::decode(*bytes).scheme == gs1::Scheme::Raw)
        return {};
    return gs1::pureIdentityUri(*bytes);
}

} // namespace

// ListView_EPC must exist before this runs: it becomes the menu's parent, and so its owner, and
// its signal is connected below.
void PortsPage::buildTagListMenu() {
    ListView_EPCMenu = new QMenu(ListView_EPC);
    ListView_EPCMenu->setObjectName(QStringLiteral("ListView_EPCMenu"));
    // The action comes in by reference so that the page's own pointer is filled; showTagListMenu()
    // needs it later to enable or disable the entry.
    const auto add = [this](QAction*& action, const char* name, const QString& caption,
                            Events::Handler handler) {
        action = ListView_EPCMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        binder_.onExecute(action, handler);
    };
    add(CopyEPC, "CopyEPC", QStringLiteral("Copy EPC"), &PortsPage::CopyEPCClick);
    add(CopyAll, "CopyAll", QStringLiteral("Copy all"), &PortsPage::CopyAllClick);
    add(SaveListCsv, "SaveListCsv", QStringLiteral("Save list as CSV..."),
        &PortsPage::SaveListCsvClick);
    // Without this policy the tree does not emit customContextMenuRequested, and the menu would
    // not open.
    ListView_EPC->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView_EPC, &QWidget::customContextMenuRequested, this, &PortsPage::showTagListMenu);
}

// popup() returns at once, before a choice is made, so the row is kept in menuRow_ for
// CopyEPCClick() to read when its action fires.
void PortsPage::showTagListMenu(const QPoint& at) {
    // The position is the viewport's; with the keyboard's menu key it is the current row's.
    menuRow_ = ListView_EPC->itemAt(at);
    // A click on the empty area below the rows lands here too, so Copy EPC then takes the current
    // row; with no current row either, the action is disabled.
    if (!menuRow_)
        menuRow_ = ListView_EPC->currentItem();
    const bool rows = ListView_EPC->topLevelItemCount() > 0;
    CopyEPC->setEnabled(menuRow_ != nullptr);
    CopyAll->setEnabled(rows);
    SaveListCsv->setEnabled(rows);
    ListView_EPCMenu->popup(ListView_EPC->viewport()->mapToGlobal(at));
}

void PortsPage::CopyEPCClick(QObject*) {
    if (menuRow_)
        QGuiApplication::clipboard()->setText(menuRow_->text(kEpcColumn));
}

void PortsPage::CopyAllClick(QObject*) {
    QStringList lines;
    for (int row = 0; row < ListView_EPC->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = ListView_EPC->topLevelItem(row);
        QStringList fields;
        for (int column = 0; column < ListView_EPC->columnCount(); ++column)
            fields << item->text(column);
        lines << fields.join(QLatin1Char('\t'));
    }
    // join() puts breaks only between rows, so the last one is added by hand: rows A and B give
    // "A\nB\n". An empty list gives empty text, not a lone line break.
    QGuiApplication::clipboard()->setText(lines.isEmpty() ? QString()
                                                          : lines.join(QLatin1Char('\n')) + '\n');
}

void PortsPage::SaveListCsvClick(QObject*) {
    std::vector<reads::ListedTag> tags;
    const int rows = ListView_EPC->topLevelItemCount();
    tags.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const QTreeWidgetItem* item = ListView_EPC->topLevelItem(row);
        // seenTimes_ runs parallel to the top-level rows: entry 0 belongs to row 0. Adding,
        // removing or reordering rows must do the same to it, or tags get another tag's times.
        const SeenTimes& times = seenTimes_.at(static_cast<std::size_t>(row));
        const QString epc = item->text(kEpcColumn);
        // The count is read back from the cell's text; toULongLong() gives 0 if that is not a
        // plain number.
        tags.push_back({.epc = epc.toStdString(),
                        .reads = item->text(kCountColumn).toULongLong(),
                        .firstSeen = times.first,
                        .lastSeen = times.last,
                        .uri = uriOf(epc)});
    }
    widgets::saveToChosenFile(this,
                              {.title = QStringLiteral("Save list as CSV"),
                               .filter = QStringLiteral("CSV files (*.csv)"),
                               .suffix = QStringLiteral("csv")},
                              QByteArray::fromStdString(reads::tagListCsv(tags)));
}

} // namespace vq::ports
