#pragma once

#include "inventory/tag_table.h"
#include "widgets/event_binder.h"
#include "widgets/page.h"

#include <span>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPoint;
class QPushButton;
class QTimer;
class QToolButton;

namespace vq::widgets {
class ClickableLabel;
class ReadTagsLink;
class TagsSeen;
} // namespace vq::widgets

namespace vq::inventory {

// What the page keeps between its loop's ticks.
struct ReadTagsState {
    bool fInventoryBusy = false; // an inventory is inside the driver
};

// The controls, actions and timers of "Read Tags", under the window definition's names. The page
// holds them privately; tests read them through ReadTagsPage::controls().
struct ReadTagsControls {
    QFrame* Panel1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image1 = nullptr;
    widgets::ClickableLabel* Label21 = nullptr; // the maker's web address
    QToolButton* SpeedButton_Query = nullptr;   // "Read Tags", group 1
    QLabel* Label11 = nullptr;
    QLineEdit* Edit1 = nullptr;      // last tag read
    QPushButton* Button6 = nullptr;  // "Copy to Clipboard"
    QGroupBox* GroupBox10 = nullptr; // "Tags read"
    QPlainTextEdit* Memo_DataShow = nullptr;

    QAction* Action_OpenTestMode = nullptr;
    QAction* Action_CloseTestMode = nullptr;
    QAction* Action_Inventory = nullptr;

    QTimer* Timer_Test_ = nullptr; // 50 ms, EPC inventory: Timer_Test_Timer

    // Not in the window definition: "Save as text..." in the context menu of "Tags read".
    QAction* SaveAsText = nullptr;
};

// The "Read Tags" page (TabSheet_EPCC1G2), the one the window opens on: the maker's panel, the
// port controls (made by the shell, which alone may change the connection), the "Read Tags"
// toggle with its inventory loop, "Last Tag Read:" and "Tags read". The inventory's tags go to
// widgets::TagsSeen, where TabSheet1 and TabSheet2 list them; the memory read loop it starts and
// whose values it shows is TabSheet2's, reached through widgets::ReadTagsLink.
class ReadTagsPage : public widgets::Page, private ReadTagsState, private ReadTagsControls {
    Q_OBJECT
public:
    using Events = widgets::EventBinder<ReadTagsPage>;

    explicit ReadTagsPage(widgets::PageServices& services, QWidget* parent = nullptr);

    QStringList unboundHandlers() const override { return binder_.unbound(); }
    const ReadTagsControls& controls() const { return *this; }
    // The inventory stops when another page is shown.
    void operatorChangedPage(const widgets::PageChange& change) override;
    const ReadTagsState& operation() const { return *this; }

    // "Read Tags" pressed: starts the memory read loop and a fresh inventory (the tags seen
    // cleared); released: logs "Exit Query" and stops the inventory only.
    void Action_OpenTestModeExecute(QObject* Sender);
    // Does nothing while an inventory is inside the driver (fInventoryBusy).
    void Timer_Test_Timer(QObject* Sender);
    // One inventory: the tags seen move on (new tags appended, counts, the tag reported last).
    void Action_InventoryExecute(QObject* Sender);
    // "Copy to Clipboard": the last tag read.
    void Button6Click(QObject* Sender);
    // The maker's web address opens in the browser.
    void Label21Click(QObject* Sender);
    // "Save as text..." (the context menu of "Tags read"): the values read, a line each, to a file.
    void SaveAsTextClick(QObject* Sender);

private:
    void build();
    void bindEvents();
    void showTagsReadMenu(const QPoint& at);
    void showSeen(std::span<const proto::InventoryRecord> records);

    widgets::TagsSeen& seen_;
    widgets::ReadTagsLink& link_;
    TagTable table_; // the EPC-to-row index behind the tags seen, so a tick never scans the rows

    Events binder_;
};

} // namespace vq::inventory
