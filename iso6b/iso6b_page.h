#pragma once

#include "widgets/event_binder.h"
#include "widgets/page.h"

#include <array>
#include <cstdint>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;

namespace vq::iso6b {

class IdListModel;

// What the page keeps between its loops' ticks.
struct Iso6bState {
    bool f6BQueryBusy = false;                 // busy flags of the page's two polling loops
    std::array<std::uint8_t, 8> fTarget6BID{}; // the 6B tag a byte operation addresses
    bool f6BReadWriteBusy = false;
};

// The controls, actions and timers of "18000-6B Test", under the window definition's names. The
// page holds them privately; tests read them through Iso6bPage::controls().
struct Iso6bControls {
    QGroupBox* GroupBox12 = nullptr; // "List ID of Tags"
    QTableView* ListView_ID_6B = nullptr;
    IdListModel* ListView_ID_6BRows = nullptr;   // its rows, with the ID-to-row index
    QGroupBox* GroupBox19 = nullptr;             // "Query Tag"
    QToolButton* SpeedButton_Query_6B = nullptr; // group 1
    QLabel* Label27 = nullptr;
    QComboBox* ComboBox_IntervalTime_6B = nullptr;
    QRadioButton* Byone_6B = nullptr;
    QRadioButton* Bycondition_6B = nullptr;
    QGroupBox* GroupBox14 = nullptr; // "Query Tags by Condition"
    QRadioButton* Same_6B = nullptr;
    QRadioButton* Different_6B = nullptr;
    QRadioButton* Greater_6B = nullptr;
    QRadioButton* Less_6B = nullptr;
    QLabel* Label28 = nullptr;
    QLineEdit* Edit_Query_StartAddress_6B = nullptr;
    QLabel* Label34 = nullptr;
    QLineEdit* Edit_ConditionContent_6B = nullptr;
    QGroupBox* GroupBox13 = nullptr; // byte read, write and protect
    QLabel* Label_ID1_6B = nullptr;
    QComboBox* ComboBox_ID1_6B = nullptr;
    QLabel* Label30 = nullptr;
    QLineEdit* Edit_StartAddress_6B = nullptr;
    QLabel* Label31 = nullptr;
    QLineEdit* Edit_Len_6B = nullptr;
    QLabel* Label29 = nullptr;
    QLineEdit* Edit_WriteData_6B = nullptr;
    QToolButton* SpeedButton_Read_6B = nullptr;  // group 5
    QToolButton* SpeedButton_Write_6B = nullptr; // group 5
    QPushButton* Button14 = nullptr;             // "Permanently Write  Protect"
    QPushButton* Button15 = nullptr;             // "Check Protect"
    QPushButton* Button22 = nullptr;             // "Clear"
    QPlainTextEdit* Memo_DataShow_6B = nullptr;
    QPushButton* Button11 = nullptr; // "Read", never visible
    QPushButton* Button12 = nullptr; // "Write", never visible

    QAction* Action_Query_6B = nullptr;
    QAction* Action_WriteData_6B = nullptr;
    QAction* Action_ReadData_6B = nullptr;
    QAction* Action_LockByte_6B = nullptr;
    QAction* Action_CheckLock_6B = nullptr;

    QTimer* Timer_Test_6B = nullptr;      // 50 ms, 6B query: Timer_G2_Timer
    QTimer* Timer_6B_ReadWrite = nullptr; // 200 ms, 6B byte read/write: Timer_6B_ReadWriteTimer
};

// The "18000-6B Test" page (TabSheet_6B, tab hidden): the query loop by one or by condition with
// the ID list and the tag drop-down, and the byte read and write loops, the permanent protection
// of a byte and the lock check on the chosen tag. Its controls and timers are named as the
// window definition names them.
class Iso6bPage : public widgets::Page, private Iso6bState, private Iso6bControls {
    Q_OBJECT
public:
    using Events = widgets::EventBinder<Iso6bPage>;

    explicit Iso6bPage(widgets::PageServices& services, QWidget* parent = nullptr);

    QStringList unboundHandlers() const override { return binder_.unbound(); }
    const Iso6bControls& controls() const { return *this; }
    // The query stops when another page is shown, the byte loops when "Read Tags" is not.
    void operatorChangedPage(const widgets::PageChange& change) override;
    const Iso6bState& operation() const { return *this; }

    // The query toggle: pressed, the start check, then Timer_Test_6B with the ID list and
    // ComboBox_ID1_6B cleared; released, logs "Exit query" and stops.
    void Action_Query_6BExecute(QObject* Sender);
    // The query interval: 100 ms for the items below 100 ms and for typed text matching none.
    void ComboBox_IntervalTime_6BChange(QObject* Sender);
    // Does nothing while a query is inside the driver (f6BQueryBusy).
    void Timer_G2_Timer(QObject* Sender);
    // One query, by one or by condition; found IDs enter ListView_ID_6B and ComboBox_ID1_6B
    // (row i is item i in both), and item 0 of ComboBox_ID1_6B becomes the target.
    void Action_Inventory_6BExecute();
    // The page's enabling rule.
    void Action_CheckLock_6BUpdate(QObject* Sender);
    // "Read" and "Write" of the byte group: start checks, then Timer_6B_ReadWrite; the toggle
    // raised, its "over" line.
    void SpeedButton_ReadWrite_6BClick(QObject* Sender);
    // One read (a memo line on success) or one write of the tag in ComboBox_ID1_6B.
    void Timer_6B_ReadWriteTimer(QObject* Sender);
    // "Permanently Write  Protect", after the confirmation; "Check Protect".
    void Action_LockByte_6BExecute(QObject* Sender);
    void Action_CheckLock_6BExecute(QObject* Sender);
    // "Clear": empties Memo_DataShow_6B.
    void Button22Click(QObject* Sender);

private:
    void build();
    void bindEvents();
    // The creation defaults: the interval list, the query mode and condition, timers stopped.
    void create();

    widgets::TickEnd queryOnce();
    // fTarget6BID from the shown text of ComboBox_ID1_6B.
    void load6BTarget();
    // The byte address of Edit_StartAddress_6B; inside a tick a text that is no number stops the
    // loop before the failure is reported, so it is reported once.
    std::int32_t byteAddress6B(bool inLoop);
    widgets::TickEnd readOrWriteOnce();
    void readBytesOnce();
    void writeBytesOnce();
    void stopByteLoop();

    Events binder_;
};

} // namespace vq::iso6b
