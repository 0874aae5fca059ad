// The "18000-6B Test" page in the window with the recording driver: the query loop with its ID
// list, the byte read and write loops, protection and lock check, and the page's enabling rule.
#include "iso6b/id_list_model.h"
#include "iso6b/iso6b_page.h"
#include "tests/ui/widget_texts.h"
#include "tests/ui/window_harness.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>
#include <utility>

// The controls of the pages this file tests.
namespace {
// Looks the page up anew on each call, so nothing here outlives a window. The struct comes back
// const, yet the widgets behind its pointers can still be pressed and edited.
const vq::iso6b::Iso6bControls& iso6b(TfrmUHFReaderdemomain& w) {
    return page<vq::iso6b::Iso6bPage>(w).controls();
}
} // namespace

using vq::fake::Bytes;
using vq::fake::Reply;

namespace {

// Expected status lines are built with this prefix, so the comparisons hold only while the
// window's clock reads exactly this time.
const QString kTime = QStringLiteral("09:15:02");
// 3600 * 1000 ms. A timer with this interval counts as active but does not fire within a test,
// which leaves every tick to the test's own calls.
constexpr int kHour = 3600 * 1000;
// Sixteen hex digits, so eight bytes once hexBytes has converted them. The three IDs differ, which
// lets a test tell rows, targets and sent bytes apart.
const QString kId1 = QStringLiteral("E004010012345678");
const QString kId2 = QStringLiteral("E0040100ABCDEF01");
const QString kId3 = QStringLiteral("E004010000000003");

// Two digits make one byte, so "CAFE01" gives CA FE 01. QByteArray::fromHex skips characters that
// are not hex digits instead of failing, so a typing slip in a test shows up only as a shorter
// result.
Bytes hexBytes(const QString& hex) {
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return Bytes(raw.begin(), raw.end());
}

// A query-by-condition answer: the IDs back to back, with their count unless given.
Reply conditionAnswer(std::int32_t result, const QStringList& ids, int count = -1) {
    // IDs are joined without separators, so two of them fill 16 bytes and the reader of the buffer
    // depends on the count to know where to stop.
    Bytes list;
    for (const QString& id : ids) {
        const Bytes bytes = hexBytes(id);
        list.insert(list.end(), bytes.begin(), bytes.end());
    }
    // A negative count means "as many as there are IDs". Passing 0 together with an ID builds an
    // answer whose buffer is filled although it announces nothing, which conditionAnswers uses to
    // show that the count decides.
    return Reply{result}.set("cardNum", count >= 0 ? count : ids.size()).fill("idList", list);
}

// The ID is filled in whatever the result is, so the failing rows of queryByOneResults also show
// that the page ignores the buffer on an error.
Reply singleAnswer(std::int32_t result, const QString& id) {
    return Reply{result}.fill("id", hexBytes(id));
}

// A widget's own enabled state, whatever its parents' (the page is hidden in these tests).
bool ownEnabled(const QWidget* widget) {
    // Qt sets WA_ForceDisabled when setEnabled(false) is called on the widget itself, while
    // isEnabled() also turns false when a parent is disabled. Reading the attribute therefore
    // checks the rule's decision for this one control.
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

// Each test arranges the page through its controls, scripts the driver's next replies, runs one or
// more ticks, and then compares what the driver recorded with what the window shows: status line,
// lists, memo and message boxes. Most tests call the tick handlers directly so that the number of
// driver calls is exact; a few let the real timers run, to see how a loop behaves when it fails
// repeatedly. Slots ending in _data supply the rows for the test of the same name.
class Iso6BPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the widgets of another.
    void init() { h = std::make_unique<WindowHarness>(); }
    // Runs even when a failed comparison has left the test early, so the window is gone before the
    // next one is built.
    void cleanup() { h.reset(); }

    // Query (one by one, by condition)
    void pressAndRelease();
    void queryStartChecks_data();
    void queryStartChecks();
    void addressThatIsNoNumberIsRefusedAtTheStart();
    void conditionBytesAndMask_data();
    void conditionBytesAndMask();
    void conditionCodeAndDecimalAddress_data();
    void conditionCodeAndDecimalAddress();
    void conditionAnswers_data();
    void conditionAnswers();
    void queryByOneResults_data();
    void queryByOneResults();
    void listAndTargetFollowTheAnswers();
    void restartClearsAndRenumbers();
    void idListTellsItsViewsEachChange();
    void idListSelectsOneWholeRow();
    void modeSwitchTakesEffectAtTheNextTick();
    void releaseDuringTheQueryReportsNothing();
    void failureInsideATickClearsTheBusyFlags();
    void tickClosesTheWindowAfterACloseRequest_data();
    void tickClosesTheWindowAfterACloseRequest();
    void addressFailureWhileRunningIsReportedOnce();
    // Enabling rule
    void enablingRule_data();
    void enablingRule();
    void enablingRuleRunsWhileThePageIsShown();
    // Byte read and write
    void byteLoopStartChecks_data();
    void byteLoopStartChecks();
    void readLoop();
    void readAddressAndLength_data();
    void readAddressAndLength();
    void readFailureAddsNoLine();
    void releaseDuringTheReadSaysOver();
    void writeLoopWritesTheSameBytesEveryTick();
    void lengthFailureWhileRunningStopsTheLoopAndIsReportedOnce();
    void writeDataChangedWhileRunningStopsTheLoop();
    void leavingThePageStopsTheLoops();
    // Protection, check, clear
    void lockAsksFirst_data();
    void lockAsksFirst();
    void emptyAddressFailsBeforeTheQuestion();
    void checkProtect_data();
    void checkProtect();
    void clearEmptiesTheMemo();

private:
    TfrmUHFReaderdemomain& w() { return h->w(); }
    // The window's state, as the handlers see it.
    vq::ui::OperationState& state() { return arrange(w()); }
    // Gives access to the tick handlers, the update handler and the busy flags, which are reached
    // through the page and not through its controls.
    vq::iso6b::Iso6bPage& page6B() { return page<vq::iso6b::Iso6bPage>(w()); }

    // Presses the query toggle with a timer too slow to tick: the tests tick by hand.
    void pressQuery() {
        // The interval must be raised before the click: the click starts the timer, and with the
        // start-up interval of 50 ms it could add ticks of its own wherever a test lets events
        // run. The toggle has to be up when this is called, since a click on a pressed toggle ends
        // the query.
        iso6b(w()).Timer_Test_6B->setInterval(kHour);
        iso6b(w()).SpeedButton_Query_6B->click();
    }
    // Only chooses the mode. A start reads it for its checks and each tick reads it again, so it
    // may be called before or after pressQuery.
    void byCondition() { iso6b(w()).Bycondition_6B->setChecked(true); }
    // Calls the slot directly with the timer as its argument, so an exception reaches the caller
    // instead of passing through the event loop, and the timer does not have to be active.
    void queryTick() { page6B().Timer_G2_Timer(iso6b(w()).Timer_Test_6B); }
    // Needs a running query in "by one" mode. In the other mode the tick would call inventory2_6B
    // and leave this scripted reply unused.
    void queryByOne(const QString& id) {
        vq::fake::script("Inventory_6B", singleAnswer(0, id));
        queryTick();
    }
    // The ID list's "ID" column against ComboBox_ID1_6B, which must both equal expected.
    void checkMirror(const QStringList& expected) {
        // A failed QCOMPARE returns only from this helper. The test is marked as failed but goes
        // on with its next line.
        QCOMPARE(column(iso6b(w()).ListView_ID_6B, 1), expected);
        QCOMPARE(items(iso6b(w()).ComboBox_ID1_6B), expected);
    }
    // A listed target and timers too slow to tick, then "Read" or "Write" pressed.
    void withTarget(const QString& id = kId1) {
        // Must come after pressQuery when a test uses both, because starting a query empties this
        // box and would take the target away.
        iso6b(w()).ComboBox_ID1_6B->addItem(id);
        iso6b(w()).ComboBox_ID1_6B->setCurrentIndex(0);
        // Slows only the byte timer; the query timer is handled by pressQuery.
        iso6b(w()).Timer_6B_ReadWrite->setInterval(kHour);
    }
    // One handler serves both byte loops: it reads or writes according to which of the two toggles
    // is down.
    void byteTick() { page6B().Timer_6B_ReadWriteTimer(iso6b(w()).Timer_6B_ReadWrite); }

    // Valid only between init and cleanup. Holding it by pointer lets each data row build and
    // destroy its own window.
    std::unique_ptr<WindowHarness> h;
};

// ---- query ------------------------------------------------------------------------------------

void Iso6BPageTest::pressAndRelease() {
    QVERIFY(!iso6b(w()).Timer_Test_6B->isActive());
    // Has to be checked before pressQuery, which replaces the interval.
    QCOMPARE(iso6b(w()).Timer_Test_6B->interval(), 50);
    pressQuery();
    QVERIFY(iso6b(w()).SpeedButton_Query_6B->isChecked());
    QVERIFY(iso6b(w()).Timer_Test_6B->isActive());
    QVERIFY(vq::fake::calls().empty()); // starting sends nothing
    QVERIFY(h->boxes.boxes().empty());

    // Puts one row in the list, so the checks after the release have something that could have
    // been lost.
    queryByOne(kId1);
    checkMirror({kId1});

    iso6b(w()).SpeedButton_Query_6B->click();
    QVERIFY(!iso6b(w()).SpeedButton_Query_6B->isChecked());
    QVERIFY(!iso6b(w()).Timer_Test_6B->isActive());
    QCOMPARE(w().StatusText(0), kTime + "\"Exit query\"successfully");
    checkMirror({kId1}); // rows and items survive the stop
    // The target stays selected as well, so the byte operations can use it once the query has
    // stopped.
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), kId1);
}

// In "by condition" mode either empty field refuses the start. In "by one" mode neither field is
// looked at, so both may be empty.
void Iso6BPageTest::queryStartChecks_data() {
    QTest::addColumn<bool>("condition");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("starts");

    QTest::newRow("by condition, start-up fields") << true << "0"
                                                   << "00" << true;
    QTest::newRow("by condition, empty address") << true << ""
                                                 << "00" << false;
    QTest::newRow("by condition, empty condition") << true << "0"
                                                   << "" << false;
    QTest::newRow("by one, both empty") << false << ""
                                        << "" << true;
}

// Runs the page twice: a first query leaves one ID behind, then the row's fields are set and a
// second start is tried. What has become of the old ID tells whether the start got as far as
// clearing the list.
void Iso6BPageTest::queryStartChecks() {
    QFETCH(bool, condition);
    QFETCH(QString, address);
    QFETCH(QString, content);
    QFETCH(bool, starts);

    // A list from an earlier run, which only a start clears.
    pressQuery();
    queryByOne(kId1);
    iso6b(w()).SpeedButton_Query_6B->click();

    if (condition)
        byCondition();
    // The texts are set only after the first run, so they affect nothing but the second start.
    iso6b(w()).Edit_Query_StartAddress_6B->setText(address);
    iso6b(w()).Edit_ConditionContent_6B->setText(content);
    pressQuery();

    QCOMPARE(iso6b(w()).SpeedButton_Query_6B->isChecked(), starts);
    QCOMPARE(iso6b(w()).Timer_Test_6B->isActive(), starts);
    if (starts) {
        QVERIFY(h->boxes.boxes().empty());
        checkMirror({});
        // An empty list also leaves no target text behind that a byte operation could pick up.
        QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), QString());
    } else {
        QCOMPARE(h->boxes.texts(),
                 QStringList{"Start address or condition is empty!Please input!"});
        QCOMPARE(h->boxes.boxes().front().title, QStringLiteral("Information"));
        // A refused start leaves the earlier result alone, since the check comes before the
        // clearing.
        checkMirror({kId1});
    }
    QCOMPARE(vq::fake::calls().size(), std::size_t{1}); // only the first run's query
}

// The query's start address is read as decimal, so "1A" fails although it would be 26 in
// hexadecimal. The failure must leave the toggle up and the timer idle, not a pressed toggle
// without a running loop.
void Iso6BPageTest::addressThatIsNoNumberIsRefusedAtTheStart() {
    byCondition();
    iso6b(w()).Edit_Query_StartAddress_6B->setText(QStringLiteral("1A"));
    pressQuery();
    QVERIFY(!iso6b(w()).SpeedButton_Query_6B->isChecked());
    QVERIFY(!iso6b(w()).Timer_Test_6B->isActive());
    QCOMPARE(h->boxes.texts(), QStringList{"'1A' is not a valid integer value"});
}

// Typed digits are filled with zeros on the right to eight bytes, while the mask counts only whole
// typed bytes. With 5 digits the content is "1234500000000000" and the mask is masks[5 / 2] =
// masks[2] = 0xC0: the half-typed third byte is sent as 0x50 but not compared.
void Iso6BPageTest::conditionBytesAndMask_data() {
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("mask");

    const QString typed = QStringLiteral("123456789ABCDEF0");
    // Indexed by the number of whole bytes typed, 0 to 8. Each further byte sets the next bit from
    // the top, so the first content byte belongs to the highest bit.
    const int masks[] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
    // Seventeen rows, so each odd length is tested between its two even neighbours and the
    // rounding down of n / 2 is covered.
    for (int n = 0; n <= 16; ++n) {
        const QString content = typed.left(n).leftJustified(16, QLatin1Char('0'));
        QTest::addRow("%d digits", n) << n << content << masks[n / 2];
    }
}

void Iso6BPageTest::conditionBytesAndMask() {
    QFETCH(int, digits);
    QFETCH(QString, content);
    QFETCH(int, mask);

    byCondition();
    pressQuery(); // the start-up fields pass the start check
    // Set after the start because the row with 0 digits would be refused there as an empty
    // condition. A running loop accepts it and sends eight zero bytes with mask 0x00.
    iso6b(w()).Edit_ConditionContent_6B->setText(QStringLiteral("123456789ABCDEF0").left(digits));
    queryTick();

    const vq::fake::Call call = vq::fake::calls("inventory2_6B").at(0);
    QCOMPARE(call.bytes("conditionContent"), hexBytes(content));
    QCOMPARE(call.arg("mask"), mask);
}

// The column holds object names, so each row can pick its radio button by text. The codes are what
// the driver call must receive, whatever order the buttons have on screen.
void Iso6BPageTest::conditionCodeAndDecimalAddress_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::newRow("Equal Condition") << "Same_6B" << 0;
    QTest::newRow("Unequal Condition") << "Different_6B" << 1;
    QTest::newRow("Greater than Condition") << "Greater_6B" << 2;
    QTest::newRow("Less than Condition") << "Less_6B" << 3;
}

void Iso6BPageTest::conditionCodeAndDecimalAddress() {
    QFETCH(QString, button);
    QFETCH(int, code);

    QCOMPARE(iso6b(w()).Different_6B->isChecked(), true); // the start-up choice
    byCondition();
    // The buttons exclude one another, so checking this one releases the start-up choice. The
    // "Different_6B" row selects what is already checked.
    w().findChild<QRadioButton*>(button)->setChecked(true);
    iso6b(w()).Edit_Query_StartAddress_6B->setText(QStringLiteral("100"));
    iso6b(w()).Edit_ConditionContent_6B->setText(QStringLiteral("1234ABCD"));
    // The reader address and the port handle get unlike values, 7 and 61, so the comparisons below
    // would show it if the two were exchanged in the call.
    state().fReaderAddr = 0x07;
    arrangeConnection(w()).madeCurrent(61);
    pressQuery();
    queryTick();

    const vq::fake::Call call = vq::fake::calls("inventory2_6B").at(0);
    QCOMPARE(call.arg("condition"), code);
    QCOMPARE(call.arg("startAddress"), 100); // decimal, not 0x100
    QCOMPARE(call.bytes("conditionContent"), hexBytes("1234ABCD00000000"));
    // Eight digits are four whole bytes, hence the four top bits; the four zero bytes added on the
    // right are not compared.
    QCOMPARE(call.arg("mask"), 0xF0);
    QCOMPARE(call.arg("comAdr"), 0x07);
    QCOMPARE(call.arg("frmHandle"), 61);
}

// The result code decides whether IDs are taken over: here 0xFB and 0x15 to 0x18 enter them, while
// 0, 0x37 and 0xEE leave the list as it was. The status line is a separate matter, since 0xFB
// enters its IDs and still reports that no tag is operable.
void Iso6BPageTest::conditionAnswers_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("count"); // -1: the number of IDs
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("status");

    const QStringList before = {kId1};
    const QString untouched = QStringLiteral("last line");
    // Result 0 is the quiet case in this mode: neither the ID in the buffer nor a status text
    // reaches the window, unlike in "by one" mode, where 0 means a tag was found.
    QTest::newRow("0 processes and writes nothing")
        << 0 << QStringList{kId2} << -1 << before << untouched;
    QTest::newRow("0xFB without IDs")
        << 0xFB << QStringList() << 0 << before << kTime + "Command Response=0xFB(No Tag Operable)";
    QTest::newRow("0xFB with IDs")
        << 0xFB << QStringList{kId2, kId3} << -1 << QStringList{kId1, kId2, kId3}
        << kTime + "Command Response=0xFB(No Tag Operable)";
    QTest::newRow("0x15") << 0x15 << QStringList{kId2} << -1 << QStringList{kId1, kId2}
                          << kTime + "Command Response=0x15(Return before Inventory finished)";
    QTest::newRow("0x16") << 0x16 << QStringList{kId2} << -1 << QStringList{kId1, kId2}
                          << kTime + "Command Response=0x16(Inventory-Scan-Time overflow)";
    QTest::newRow("0x17") << 0x17 << QStringList{kId2} << -1 << QStringList{kId1, kId2}
                          << kTime + "Command Response=0x17(More Data)";
    QTest::newRow("0x18") << 0x18 << QStringList{kId2} << -1 << QStringList{kId1, kId2}
                          << kTime + "Command Response=0x18(Reader module MCU is full)";
    QTest::newRow("driver error reads nothing") << 0x37 << QStringList{kId2} << -1 << before
                                                << kTime + "Command Response=0x37(Invalid Handle)";
    QTest::newRow("0xEE") << 0xEE << QStringList{kId2} << -1 << before
                          << kTime + " \"Query Tag\"Command Response=0xee(Response Command Error)";
    // The buffer holds kId2 but the count says 0, so the list must not grow even with a code that
    // normally enters IDs.
    QTest::newRow("count 0 reads nothing")
        << 0x15 << QStringList{kId2} << 0 << before
        << kTime + "Command Response=0x15(Return before Inventory finished)";
}

void Iso6BPageTest::conditionAnswers() {
    QFETCH(int, result);
    QFETCH(QStringList, ids);
    QFETCH(int, count);
    QFETCH(QStringList, rows);
    QFETCH(QString, status);

    pressQuery();
    // Gives the list one row in the other mode first, so that "unchanged" can be told from
    // "cleared".
    queryByOne(kId1);
    byCondition();
    // A text the page does not produce itself. If it is still there after the tick, nothing was
    // written to the status line.
    w().SetStatusText(0, QStringLiteral("last line"));
    vq::fake::script("inventory2_6B", conditionAnswer(result, ids, count));
    queryTick();

    checkMirror(rows);
    QCOMPARE(w().StatusText(0), status);
    // The result is kept for every code, including 0, which shows nothing on screen.
    QCOMPARE(state().fLastResult, result);
    QVERIFY(h->boxes.boxes().empty());
}

// In this mode the codes 0x00 and 0xFB name the "Query Tag" action in their status text. The 0xFB
// line differs from the one a query by condition writes for the same code.
void Iso6BPageTest::queryByOneResults_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("status");

    QTest::newRow("0 finds a tag")
        << 0 << QStringList{kId1} << kTime + " \"Query Tag\"Command Response=0x00(Find a Tag)";
    QTest::newRow("0xFB") << 0xFB << QStringList()
                          << kTime + " \"Query Tag\"Command Response=0xFB(No Tag Operable)";
    QTest::newRow("no port") << 0x37 << QStringList()
                             << kTime + "Command Response=0x37(Invalid Handle)";
    QTest::newRow("0xEE") << 0xEE << QStringList()
                          << kTime + " \"Query Tag\"Command Response=0xee(Response Command Error)";
}

void Iso6BPageTest::queryByOneResults() {
    QFETCH(int, result);
    QFETCH(QStringList, rows);
    QFETCH(QString, status);

    pressQuery();
    for (int tick = 0; tick < 2; ++tick) { // the same line on every tick
        // Emptying the line before each tick proves that the second tick writes it again, and that
        // the text is not just left over from the first.
        w().SetStatusText(0, QString());
        vq::fake::script("Inventory_6B", singleAnswer(result, kId1));
        queryTick();
        QCOMPARE(w().StatusText(0), status);
    }
    // Two successful ticks with the same ID still make one row and one item.
    checkMirror(rows);
    QVERIFY(vq::fake::calls("inventory2_6B").empty());
}

// Follows the counts over three answers. kId2 comes first from a query by one; the next answer
// holds kId1, kId2, kId1, so kId2 goes from 1 to 2 and kId1 enters as row 2 with a count of 2. The
// list is shared by both modes, so switching between them neither clears nor renumbers it.
void Iso6BPageTest::listAndTargetFollowTheAnswers() {
    pressQuery();
    queryByOne(kId2);
    byCondition();
    // The same ID twice in one answer counts twice.
    vq::fake::script("inventory2_6B", conditionAnswer(0x15, {kId1, kId2, kId1}));
    queryTick();

    checkMirror({kId2, kId1});
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 0), QStringList({"1", "2"}));
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 2), QStringList({"2", "2"}));
    // The target is always the first ID found since the start.
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentIndex(), 0);
    // The target must not jump to a newer ID while the query runs; otherwise a later byte
    // operation would address a tag the user did not expect.
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), kId2);

    vq::fake::script("inventory2_6B", conditionAnswer(0x15, {kId3}));
    queryTick();
    checkMirror({kId2, kId1, kId3});
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 2), QStringList({"2", "2", "1"}));
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), kId2);
}

// In the first run kId2 was number 2. After the restart it is the first ID found, so it gets
// number 1 and a count of 1, which shows that nothing of the old run is carried over.
void Iso6BPageTest::restartClearsAndRenumbers() {
    pressQuery();
    queryByOne(kId1);
    queryByOne(kId2);
    iso6b(w()).SpeedButton_Query_6B->click();
    pressQuery();
    checkMirror({});
    queryByOne(kId2);
    checkMirror({kId2});
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 0), QStringList{"1"});
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 2), QStringList{"1"}); // the count starts again too
}

// The view learns of each tick's new rows in one insertion and of the counts that moved in one
// change, consistently with what the model answers (the model tester checks every signal).
void Iso6BPageTest::idListTellsItsViewsEachChange() {
    vq::iso6b::IdListModel* rows = iso6b(w()).ListView_ID_6BRows;
    QCOMPARE(iso6b(w()).ListView_ID_6B->model(), rows);
    // Has to exist before the first change, since it checks the model's signals as they arrive. In
    // QtTest mode an inconsistency fails the running test.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList captions;
    for (int c = 0; c < rows->columnCount(); ++c)
        captions << rows->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"No.", "ID", "Times"}));

    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    // rowsInserted carries the parent, the first row and the last row, so arguments 1 and 2 are
    // the inserted range.
    const auto range = [](const QSignalSpy& spy, int i) {
        return std::pair{spy.at(i).at(1).toInt(), spy.at(i).at(2).toInt()};
    };
    pressQuery();
    // Starting resets the model even though the list is already empty here.
    QCOMPARE(reset.count(), 1);
    byCondition();
    vq::fake::script("inventory2_6B", conditionAnswer(0x15, {kId1, kId2, kId1}));
    queryTick();
    QCOMPARE(inserted.count(), 1);
    // Three entries in the answer but two different IDs, so the single insertion covers rows 0 to
    // 1.
    QCOMPARE(range(inserted, 0), std::pair(0, 1));
    QCOMPARE(changed.count(), 0); // new rows come with their counts

    // Here kId3 is new and appears twice, so row 2 arrives with a count of 2. kId2 goes from 1 to
    // 2 and kId1 from 2 to 3. The counts that moved are in rows 0 and 1, and one dataChanged
    // covers both.
    vq::fake::script("inventory2_6B", conditionAnswer(0x15, {kId3, kId2, kId1, kId3}));
    queryTick();
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(range(inserted, 1), std::pair(2, 2));
    QCOMPARE(changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right cells of the
    // changed area.
    const auto first = changed.at(0).at(0).value<QModelIndex>();
    const auto last = changed.at(0).at(1).value<QModelIndex>();
    QCOMPARE(std::pair(first.row(), last.row()), std::pair(0, 1));
    QCOMPARE(std::pair(first.column(), last.column()), std::pair(2, 2)); // only "Times"
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 0), QStringList({"1", "2", "3"}));
    QCOMPARE(column(iso6b(w()).ListView_ID_6B, 2), QStringList({"3", "2", "2"}));

    iso6b(w()).SpeedButton_Query_6B->click(); // released: the rows stay
    pressQuery();
    // One reset for each start and none for the release in between, which must leave the rows
    // visible.
    QCOMPARE(reset.count(), 2);
    QCOMPARE(rows->rowCount(), 0);
}

// As a list view in report style: a click selects one whole row, never more, and Tab moves on
// to the next control rather than through the cells.
void Iso6BPageTest::idListSelectsOneWholeRow() {
    // The page has to be the current one in a visible window, because the clicks below need cells
    // that have been laid out.
    w().ShowAllPages();
    shell(w()).PageControl1->setCurrentWidget(shell(w()).TabSheet_6B);
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    pressQuery();
    byCondition();
    vq::fake::script("inventory2_6B", conditionAnswer(0x15, {kId1, kId2, kId3}));
    queryTick();
    // Lets the view take in the new rows and lay them out before their rectangles are asked for.
    QCoreApplication::processEvents();

    QTableView* view = iso6b(w()).ListView_ID_6B;
    const auto click = [view](int row, int col, Qt::KeyboardModifiers keys = {}) {
        // visualRect answers in viewport coordinates, which is why the click goes to the viewport
        // and not to the view.
        const QRect cell = view->visualRect(view->model()->index(row, col));
        QVERIFY(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, cell.center());
    };
    // selectedRows() lists a row only when all its columns are selected, so a partly selected row
    // would be missing here.
    const auto selectedRows = [view] {
        QList<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    };
    click(1, 1);
    QCOMPARE(selectedRows(), QList<int>{1});
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3); // all three columns
    // Ctrl and Shift would extend the selection in a view that allows several rows. Here the new
    // row replaces the old one each time.
    click(2, 0, Qt::ControlModifier);
    QCOMPARE(selectedRows(), QList<int>{2});
    click(0, 2, Qt::ShiftModifier);
    QCOMPARE(selectedRows(), QList<int>{0});
    QVERIFY(!view->tabKeyNavigation());
    QVERIFY(view->verticalHeader()->isHidden());
}

// The mode is read at each tick, so one run can mix both queries without being restarted. The
// recorded call names show the order.
void Iso6BPageTest::modeSwitchTakesEffectAtTheNextTick() {
    pressQuery();
    queryTick();
    byCondition();
    // Passing through an empty field while the loop runs must not bring up the start check's
    // message.
    iso6b(w()).Edit_Query_StartAddress_6B->clear(); // no start check while running
    iso6b(w()).Edit_Query_StartAddress_6B->setText(QStringLiteral("8"));
    queryTick();
    iso6b(w()).Byone_6B->setChecked(true);
    queryTick();
    QCOMPARE(vq::fake::callNames(),
             (std::vector<std::string>{"Inventory_6B", "inventory2_6B", "Inventory_6B"}));
    QVERIFY(h->boxes.boxes().empty());
}

void Iso6BPageTest::releaseDuringTheQueryReportsNothing() {
    pressQuery();
    // The callback runs while the driver call is still in progress, so the toggle is released in
    // the middle of the tick, as when the user clicks during a slow query.
    vq::fake::script("Inventory_6B", singleAnswer(0, kId1).whileRunning(
                                         [this] { iso6b(w()).SpeedButton_Query_6B->click(); }));
    queryTick();
    checkMirror({kId1}); // the running query still enters its ID
    // The stop line must be the last one written. The query succeeds after the release, but its
    // "Find a Tag" line may not replace it.
    QCOMPARE(w().StatusText(0), kTime + "\"Exit query\"successfully");
    QVERIFY(!iso6b(w()).Timer_Test_6B->isActive());
}

// An exception from the driver passes through the tick handler. If a busy flag stayed set on that
// way out, the later ticks would do nothing, so both loops are made to fail once and are then
// ticked again.
void Iso6BPageTest::failureInsideATickClearsTheBusyFlags() {
    pressQuery();
    withTarget();
    // Both toggles are down now, so each of the two handlers has work to do when it is called.
    iso6b(w()).SpeedButton_Read_6B->click();
    const auto fail = [] { throw std::runtime_error("driver fell over"); };
    vq::fake::script("Inventory_6B", Reply{0}.whileRunning(fail));
    vq::fake::script("ReadCard_6B", Reply{0}.whileRunning(fail));
    // The guard catches what the handler throws, shows its text in a message box and returns
    // false.
    QVERIFY(!w().handlerGuard().run([this] { queryTick(); }));
    QVERIFY(!w().handlerGuard().run([this] { byteTick(); }));
    QVERIFY(!page6B().operation().f6BQueryBusy);
    QVERIFY(!page6B().operation().f6BReadWriteBusy);
    QCOMPARE(h->boxes.texts(), QStringList({"driver fell over", "driver fell over"}));

    queryTick();
    byteTick();
    // Two calls each: the one that threw, and one more that proves the next tick got past the busy
    // check.
    QCOMPARE(vq::fake::calls("Inventory_6B").size(), std::size_t{2});
    QCOMPARE(vq::fake::calls("ReadCard_6B").size(), std::size_t{2});
}

// Both tick handlers have to honour a close request, so each gets a row.
void Iso6BPageTest::tickClosesTheWindowAfterACloseRequest_data() {
    QTest::addColumn<bool>("byteLoop");
    QTest::newRow("query tick") << false;
    QTest::newRow("read tick") << true;
}

// Both loops are running when the close request is set, and a single tick of either one must be
// enough to close the window.
void Iso6BPageTest::tickClosesTheWindowAfterACloseRequest() {
    QFETCH(bool, byteLoop);
    pressQuery();
    withTarget();
    iso6b(w()).SpeedButton_Read_6B->click();
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    // Sets only the flag. The window stays open until a tick handler sees it.
    state().fAppClosing = true;
    byteLoop ? byteTick() : queryTick();
    QVERIFY(!w().isVisible());
}

// Here the real timer runs, to show that a field that fails at every tick does not bring up a box
// at every tick. The query starts in "by one" mode, where the address is not checked, and the bad
// text is set afterwards.
void Iso6BPageTest::addressFailureWhileRunningIsReportedOnce() {
    pressQuery();
    // Has to follow pressQuery, which sets the long interval.
    iso6b(w()).Timer_Test_6B->setInterval(5);
    byCondition();
    iso6b(w()).Edit_Query_StartAddress_6B->setText(QStringLiteral("A"));
    int ticks = 0;
    connect(iso6b(w()).Timer_Test_6B, &QTimer::timeout, this, [&ticks] { ++ticks; });

    // Waits for ten timeouts, so the failure has had many chances to be reported again. The query
    // timer keeps running through it, unlike the byte loop, which stops on a bad length.
    QTRY_VERIFY(ticks >= 10);
    QCOMPARE(h->boxes.texts(), QStringList{"'A' is not a valid integer value"});
    // The address is converted before the driver is called, so no query goes out with a wrong one.
    QVERIFY(vq::fake::calls("inventory2_6B").empty());
    QVERIFY(!page6B().operation().f6BQueryBusy);
    // Back to "Query by one", the loop works again.
    iso6b(w()).Byone_6B->setChecked(true);
    QTRY_VERIFY(!vq::fake::calls("Inventory_6B").empty());
    // Still the one box from before: working again adds no message.
    QCOMPARE(h->boxes.boxes().size(), std::size_t{1});
}

// ---- enabling rule ----------------------------------------------------------------------------

void Iso6BPageTest::enablingRule_data() {
    QTest::addColumn<int>("bits"); // P 1, Q 2, R 4, W 8, C 16, I 32
    // All 64 combinations of the six conditions are tested. The row name spells out the bits, so
    // bits = 37 appears as "P1 Q0 R1 W0 C0 I1".
    for (int bits = 0; bits < 64; ++bits)
        QTest::addRow("P%d Q%d R%d W%d C%d I%d", bits & 1, (bits >> 1) & 1, (bits >> 2) & 1,
                      (bits >> 3) & 1, (bits >> 4) & 1, (bits >> 5) & 1)
            << bits;
}

void Iso6BPageTest::enablingRule() {
    QFETCH(int, bits);
    const bool P = bits & 1, Q = bits & 2, R = bits & 4, W = bits & 8, C = bits & 16, I = bits & 32;

    if (P)
        arrangeConnection(w()).listed();
    else
        arrangeConnection(w()).closed();
    // setChecked does not emit clicked, so the toggles take their state without a user's press
    // being imitated.
    iso6b(w()).SpeedButton_Query_6B->setChecked(Q);
    // The two byte toggles exclude each other in their group: W alone when both are asked for.
    iso6b(w()).SpeedButton_Read_6B->setChecked(R);
    iso6b(w()).SpeedButton_Write_6B->setChecked(W);
    // Read back after both were set. With R and W both asked for, the write toggle has released
    // the read toggle, so r is false and the formulas below must use r and not R.
    const bool r = iso6b(w()).SpeedButton_Read_6B->isChecked();
    (C ? iso6b(w()).Bycondition_6B : iso6b(w()).Byone_6B)->setChecked(true);
    if (I) {
        iso6b(w()).ComboBox_ID1_6B->addItem(kId1);
        iso6b(w()).ComboBox_ID1_6B->setCurrentIndex(0);
    }
    // One action's update handler carries the rule for the whole page, so this single call settles
    // all the controls checked below.
    page6B().Action_CheckLock_6BUpdate(action(w(), "Action_CheckLock_6B"));

    // Q is left out on purpose: the toggle has to stay usable while the query runs, or it could
    // not be released. The interval box next to it is locked during the run.
    QCOMPARE(ownEnabled(iso6b(w()).SpeedButton_Query_6B), P && !r && !W);
    QCOMPARE(ownEnabled(iso6b(w()).ComboBox_IntervalTime_6B), P && !Q && !r && !W);
    QCOMPARE(iso6b(w()).SpeedButton_Query_6B->text(),
             C ? QStringLiteral("Query by Condition") : QStringLiteral("Query by one"));
    // These fields matter only to a query by condition, so they need C as well and are locked as
    // soon as any loop runs.
    for (QWidget* c : std::initializer_list<QWidget*>{
             iso6b(w()).GroupBox14, iso6b(w()).Label34, iso6b(w()).Label28,
             iso6b(w()).Edit_Query_StartAddress_6B, iso6b(w()).Edit_ConditionContent_6B,
             iso6b(w()).Less_6B, iso6b(w()).Different_6B, iso6b(w()).Same_6B,
             iso6b(w()).Greater_6B})
        QVERIFY2(ownEnabled(c) == (P && !Q && C && !r && !W), qPrintable(c->objectName()));
    // Neither r nor W appears here: the memo and its clear button stay usable while a byte loop is
    // running.
    for (QWidget* c : std::initializer_list<QWidget*>{
             iso6b(w()).GroupBox13, iso6b(w()).Memo_DataShow_6B, iso6b(w()).Button22})
        QVERIFY2(ownEnabled(c) == (P && !Q && I), qPrintable(c->objectName()));
    QCOMPARE(ownEnabled(iso6b(w()).SpeedButton_Read_6B), P && !Q && I && !W);
    QCOMPARE(ownEnabled(iso6b(w()).SpeedButton_Write_6B), P && !Q && I && !r);
    // Target, address, length and data are locked during a byte loop, because each tick reads them
    // from the screen again.
    for (QWidget* c : std::initializer_list<QWidget*>{
             iso6b(w()).Label29, iso6b(w()).Label30, iso6b(w()).Label31, iso6b(w()).ComboBox_ID1_6B,
             iso6b(w()).Label_ID1_6B, iso6b(w()).Edit_WriteData_6B, iso6b(w()).Edit_StartAddress_6B,
             iso6b(w()).Edit_Len_6B, iso6b(w()).Button14, iso6b(w()).Button15})
        QVERIFY2(ownEnabled(c) == (P && !Q && I && !r && !W), qPrintable(c->objectName()));
    // The mode buttons are never disabled.
    QVERIFY(ownEnabled(iso6b(w()).Byone_6B));
    QVERIFY(ownEnabled(iso6b(w()).Bycondition_6B));
}

void Iso6BPageTest::enablingRuleRunsWhileThePageIsShown() {
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    // Runs the update handlers at once instead of waiting for the application to become idle.
    shell(w()).ActionList1->runIdleUpdates();
    // There is no port, so the rule would have disabled the button had it run. That it is still
    // enabled shows the rule was not applied.
    QVERIFY(iso6b(w()).SpeedButton_Query_6B->isEnabled()); // the page is hidden: the rule sleeps

    shell(w()).PageControl1->setCurrentWidget(shell(w()).TabSheet_6B);
    shell(w()).ActionList1->runIdleUpdates();
    QVERIFY(!iso6b(w()).SpeedButton_Query_6B->isEnabled()); // no port
    arrangeConnection(w()).listed();
    shell(w()).ActionList1->runIdleUpdates();
    QVERIFY(iso6b(w()).SpeedButton_Query_6B->isEnabled());
    QVERIFY(!iso6b(w()).SpeedButton_Read_6B->isEnabled()); // no ID yet
}

// ---- byte read and write ----------------------------------------------------------------------

void Iso6BPageTest::byteLoopStartChecks_data() {
    // The checks differ between the two toggles: a write looks at the data but not at the form of
    // the length, while a read needs a decimal length and does not look at the data.
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("message"); // empty: the loop starts

    const QString bytes = QString::fromUtf8(
        "Please input in bytes in hexadecimal form!\r\nfor example: 12\u30011234");
    const QString empty = "Start address or length is empty!Please input!";
    const QString tooLong = "Write data longer than 32 bytes!Please input 1 to 32 bytes!";
    QTest::newRow("read, start-up fields") << false << "0000"
                                           << "00"
                                           << "12"
                                           << "";
    QTest::newRow("write, start-up fields") << true << "0000"
                                            << "00"
                                            << "12"
                                            << "";
    QTest::newRow("write 3 digits") << true << "123"
                                    << "00"
                                    << "12" << bytes;
    QTest::newRow("write nothing") << true << ""
                                   << "00"
                                   << "12" << bytes;
    // Two digits per byte: 64 digits are exactly the 32 bytes allowed, and the 66 digits of the
    // next row are one byte too many.
    QTest::newRow("write 32 bytes") << true << QString(64, 'A') << "00"
                                    << "12"
                                    << "";
    QTest::newRow("write 33 bytes") << true << QString(66, 'A') << "00"
                                    << "12" << tooLong;
    QTest::newRow("read, no address") << false << "0000"
                                      << ""
                                      << "12" << empty;
    QTest::newRow("read, no length") << false << "0000"
                                     << "00"
                                     << "" << empty;
    QTest::newRow("write, no length") << true << "0000"
                                      << "00"
                                      << "" << empty;
    // The length is decimal, whereas the start address beside it is hexadecimal.
    QTest::newRow("read, length with A-F") << false << "0000"
                                           << "00"
                                           << "1A"
                                           << "'1A' is not a valid integer value";
    // A write takes its byte count from the data, so a length that is no number does not matter.
    // An empty length is still refused, as the row "write, no length" shows.
    QTest::newRow("write, length with A-F is not used") << true << "0000"
                                                        << "00"
                                                        << "1A"
                                                        << "";
}

void Iso6BPageTest::byteLoopStartChecks() {
    QFETCH(bool, write);
    QFETCH(QString, data);
    QFETCH(QString, address);
    QFETCH(QString, length);
    QFETCH(QString, message);

    withTarget();
    iso6b(w()).Edit_WriteData_6B->setText(data);
    iso6b(w()).Edit_StartAddress_6B->setText(address);
    iso6b(w()).Edit_Len_6B->setText(length);
    QToolButton* pressed = write ? iso6b(w()).SpeedButton_Write_6B : iso6b(w()).SpeedButton_Read_6B;
    // A real click, because the start checks belong to the press. A refusal has to undo the
    // toggle's own change of state.
    pressed->click();

    const bool starts = message.isEmpty();
    QCOMPARE(pressed->isChecked(), starts);
    QCOMPARE(iso6b(w()).Timer_6B_ReadWrite->isActive(), starts);
    QCOMPARE(h->boxes.texts(), starts ? QStringList() : QStringList{message});
    if (!starts) // whichever check refused, both toggles are up
        QVERIFY(!iso6b(w()).SpeedButton_Read_6B->isChecked() &&
                !iso6b(w()).SpeedButton_Write_6B->isChecked());
    QVERIFY(vq::fake::calls().empty()); // starting or refusing sends nothing
}

void Iso6BPageTest::readLoop() {
    withTarget(kId2);
    // Reader address 5 and handle 62 differ, so a mix-up in the call's arguments would show.
    state().fReaderAddr = 0x05;
    arrangeConnection(w()).madeCurrent(62);
    iso6b(w()).SpeedButton_Read_6B->click();
    QVERIFY(iso6b(w()).Timer_6B_ReadWrite->isActive());

    // Twelve bytes, to match the length of "12" that the page starts with.
    const Bytes twelve = hexBytes("00112233445566778899AABB");
    vq::fake::script("ReadCard_6B", Reply{0}.fill("data", twelve));
    byteTick();
    const vq::fake::Call call = vq::fake::calls("ReadCard_6B").at(0);
    QCOMPARE(call.bytes("id"), hexBytes(kId2));
    QCOMPARE(call.arg("startAddress"), 0);
    QCOMPARE(call.arg("num"), 12);
    QCOMPARE(call.arg("comAdr"), 0x05);
    // The tag's error code goes into the call as -1, so a value left by an earlier call cannot be
    // taken for a new one.
    QCOMPARE(call.arg("errorCode"), -1);
    QCOMPARE(call.arg("frmHandle"), 62);
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B), QStringList{"00112233445566778899AABB"});
    QCOMPARE(w().StatusText(0), kTime + "\"Read\"successfully");

    byteTick(); // the same read every tick, a line for each success
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B).size(), 2);

    iso6b(w()).SpeedButton_Read_6B->click();
    QVERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
    QCOMPARE(w().StatusText(0), kTime + " \"Read\"over");
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B).size(), 2); // stopping keeps the lines
}

void Iso6BPageTest::readAddressAndLength_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("sentAddress");
    QTest::addColumn<int>("sentCount");
    QTest::addColumn<QStringList>("memo");
    // The address is read as hexadecimal, E9 = 14 * 16 + 9 = 233, and the length as decimal.
    QTest::newRow("E9 is 233") << "E9"
                               << "1" << 233 << 1 << QStringList{"earlier", "AB"};
    QTest::newRow("10 is 16") << "10"
                              << "2" << 16 << 2 << QStringList{"earlier", "ABAB"};
    // A length of 0 is sent as it stands. The read succeeds and adds an empty line, so the memo
    // still gets one line per success.
    QTest::newRow("length 0") << "00"
                              << "0" << 0 << 0 << QStringList{"earlier", ""};
    // The driver serves at most 32 bytes; the buffer would hold any count.
    QTest::newRow("length 99") << "00"
                               << "99" << 0 << 99 << QStringList{"earlier"};
}

void Iso6BPageTest::readAddressAndLength() {
    QFETCH(QString, address);
    QFETCH(QString, length);
    QFETCH(int, sentAddress);
    QFETCH(int, sentCount);
    QFETCH(QStringList, memo);

    withTarget();
    // An existing line shows that a read appends to the memo and does not replace its text.
    iso6b(w()).Memo_DataShow_6B->setPlainText(QStringLiteral("earlier"));
    iso6b(w()).Edit_StartAddress_6B->setText(address);
    iso6b(w()).Edit_Len_6B->setText(length);
    iso6b(w()).SpeedButton_Read_6B->click();
    // The reply offers 32 bytes of AB whatever was asked for, so the length of the memo line shows
    // that the page prints only the requested count: 1 gives "AB", 2 gives "ABAB". Above 32 the
    // driver is made to answer with an error, and no line is added.
    vq::fake::script("ReadCard_6B",
                     Reply{sentCount <= 32 ? 0 : 0xFF}.fill("data", Bytes(32, 0xAB)));
    byteTick();
    const vq::fake::Call call = vq::fake::calls("ReadCard_6B").at(0);
    QCOMPARE(call.arg("startAddress"), sentAddress);
    QCOMPARE(call.arg("num"), sentCount);
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B), memo);
}

// The reply carries both an error code and two data bytes, so the test sees that neither of them
// reaches the memo or a message box.
void Iso6BPageTest::readFailureAddsNoLine() {
    withTarget();
    iso6b(w()).SpeedButton_Read_6B->click();
    vq::fake::script("ReadCard_6B", Reply{0xFC}.set("errorCode", 0x04).fill("data", {1, 2}));
    byteTick();
    QVERIFY(memoLines(iso6b(w()).Memo_DataShow_6B).isEmpty());
    QCOMPARE(w().StatusText(0), kTime + "Command Response=0xFC(Tag Return ErrorCode)");
    QVERIFY(h->boxes.boxes().empty()); // the tag's error code is never shown
    QCOMPARE(state().fTagError, -1);
    QVERIFY(iso6b(w()).Timer_6B_ReadWrite->isActive()); // the loop keeps polling
}

void Iso6BPageTest::releaseDuringTheReadSaysOver() {
    withTarget();
    iso6b(w()).SpeedButton_Read_6B->click();
    // Releases the toggle from inside the driver call, the same situation as in the query's
    // release test. The outcome differs in one way: data already on its way is still added to the
    // memo.
    vq::fake::script("ReadCard_6B", Reply{0}.fill("data", Bytes(12, 1)).whileRunning([this] {
        iso6b(w()).SpeedButton_Read_6B->click();
    }));
    byteTick();
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B).size(), 1); // the running read completes
    // The stop line stays, although the read itself succeeded after it was written.
    QCOMPARE(w().StatusText(0), kTime + " \"Read\"over");
    QVERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
}

void Iso6BPageTest::writeLoopWritesTheSameBytesEveryTick() {
    withTarget(kId3);
    // Hexadecimal, so the call must carry 31.
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("1F"));
    iso6b(w()).Edit_WriteData_6B->setText(QStringLiteral("CAFE01"));
    iso6b(w()).SpeedButton_Write_6B->click();
    QVERIFY(iso6b(w()).Timer_6B_ReadWrite->isActive());
    // Replies for the same function are used in the order they were scripted: the first tick
    // succeeds, the second meets locked bytes.
    vq::fake::script("WriteCard_6B", Reply{0});
    vq::fake::script("WriteCard_6B", Reply{0x10});
    byteTick();
    QCOMPARE(w().StatusText(0), kTime + "\"Write\"successfully");
    byteTick();
    QCOMPARE(w().StatusText(0),
             kTime + "Command Response=0x10(There is some locked bytes,write fail)");

    const auto calls = vq::fake::calls("WriteCard_6B");
    QCOMPARE(calls.size(), std::size_t{2});
    // Both calls must be identical. The failed write is not skipped, and the data is not moved on
    // by the bytes already written.
    for (const auto& call : calls) {
        QCOMPARE(call.bytes("id"), hexBytes(kId3));
        QCOMPARE(call.arg("startAddress"), 0x1F);
        QCOMPARE(call.bytes("writeData"), hexBytes("CAFE01"));
        // Six digits make three bytes. The length field still holds its start-up value of 12 and
        // plays no part.
        QCOMPARE(call.arg("writeDataLen"), 3);
    }
    QVERIFY(vq::fake::calls("ReadCard_6B").empty());
    QVERIFY(memoLines(iso6b(w()).Memo_DataShow_6B).isEmpty());

    iso6b(w()).SpeedButton_Write_6B->click();
    QCOMPARE(w().StatusText(0), kTime + " \"Write\"over");
    QVERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
}

void Iso6BPageTest::lengthFailureWhileRunningStopsTheLoopAndIsReportedOnce() {
    withTarget();
    iso6b(w()).SpeedButton_Read_6B->click();
    // From here on the real timer drives the loop. The interval is shortened only after the click,
    // so the loop has started with a valid length.
    iso6b(w()).Timer_6B_ReadWrite->setInterval(5);
    iso6b(w()).Edit_Len_6B->setText(
        QStringLiteral("1A")); // the field is locked on screen; code may not be
    QTRY_VERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
    // Six more intervals of 5 ms, time enough for a second message to appear if a tick were still
    // running.
    QTest::qWait(30);
    QCOMPARE(h->boxes.texts(), QStringList{"'1A' is not a valid integer value"});
    QVERIFY(!iso6b(w()).SpeedButton_Read_6B->isChecked());
    // The length is converted before the driver is called, so the failing tick reads nothing.
    QVERIFY(vq::fake::calls("ReadCard_6B").empty());
    QVERIFY(!page6B().operation().f6BReadWriteBusy);
}

void Iso6BPageTest::writeDataChangedWhileRunningStopsTheLoop() {
    withTarget();
    iso6b(w()).SpeedButton_Write_6B->click();
    // 70 digits are 35 bytes, over the limit of 32. The start check has already passed with the
    // start-up data, so it is the tick that has to check again.
    iso6b(w()).Edit_WriteData_6B->setText(QString(70, '0'));
    byteTick();
    QVERIFY(!iso6b(w()).SpeedButton_Write_6B->isChecked());
    QVERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
    QCOMPARE(h->boxes.texts(),
             QStringList{"Write data longer than 32 bytes!Please input 1 to 32 bytes!"});
    // The tick refuses before sending, so not even the first 32 bytes are written.
    QVERIFY(vq::fake::calls("WriteCard_6B").empty());
}

void Iso6BPageTest::leavingThePageStopsTheLoops() {
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    pressQuery();
    // Comes after pressQuery, whose start would otherwise remove the target; both loops then run
    // at once.
    withTarget();
    iso6b(w()).SpeedButton_Read_6B->click();
    w().SetStatusText(0, QStringLiteral("last line"));
    QTabBar* bar = shell(w()).PageControl1->tabBar();
    // A real click on another tab, so the page is left the way a user leaves it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QVERIFY(!iso6b(w()).Timer_Test_6B->isActive());
    QVERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
    QVERIFY(!iso6b(w()).SpeedButton_Query_6B->isChecked());
    QVERIFY(!iso6b(w()).SpeedButton_Read_6B->isChecked());
    // Leaving stops the loops silently, unlike releasing a toggle, which writes an "Exit query" or
    // "over" line.
    QCOMPARE(w().StatusText(0), QStringLiteral("last line")); // no stop line
}

// ---- protection, check, clear -----------------------------------------------------------------

void Iso6BPageTest::lockAsksFirst_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void Iso6BPageTest::lockAsksFirst() {
    QFETCH(bool, ok);
    withTarget(kId2);
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("E9"));
    w().SetStatusText(0, QStringLiteral("last line"));
    // The answer has to be waiting before the click, because the question is asked and answered
    // while the click is being handled.
    h->boxes.queueAnswer(ok ? vq::widgets::BoxAnswer::Ok : vq::widgets::BoxAnswer::Cancel);
    iso6b(w()).Button14->click();

    QCOMPARE(h->boxes.texts(), QStringList{"permanently Lock the address Confirmed?"});
    QCOMPARE(h->boxes.boxes().front().buttons, vq::widgets::BoxButtons::OkCancel);
    QCOMPARE(h->boxes.boxes().front().title, QStringLiteral("Information"));
    // Cancel must leave no trace: no driver call and no status text. Locking is permanent, so this
    // is the row that matters most.
    if (!ok) {
        QVERIFY(vq::fake::calls().empty());
        QCOMPARE(w().StatusText(0), QStringLiteral("last line"));
        return;
    }
    const vq::fake::Call call = vq::fake::calls("LockByte_6B").at(0);
    QCOMPARE(call.bytes("id"), hexBytes(kId2));
    // E9 in hexadecimal, the same reading as for the byte loops.
    QCOMPARE(call.arg("address"), 233);
    QCOMPARE(w().StatusText(0), kTime + "\"Lock\"successfully");
}

void Iso6BPageTest::emptyAddressFailsBeforeTheQuestion() {
    withTarget();
    iso6b(w()).Edit_StartAddress_6B->clear();
    iso6b(w()).Button14->click();
    iso6b(w()).Button15->click();
    // The address text gets a "$" in front, which marks it as hexadecimal, so an empty field turns
    // into "$" alone and fails to convert. For the lock this happens before the question, which is
    // why no confirmation text is in the list.
    QCOMPARE(h->boxes.texts(),
             QStringList({"'$' is not a valid integer value", "'$' is not a valid integer value"}));
    QVERIFY(vq::fake::calls().empty());
}

// The lock state counts only when the call succeeds. States 0 and 1 have their own texts, and
// another value such as 2 falls back to the plain success line.
void Iso6BPageTest::checkProtect_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("lockState");
    QTest::addColumn<QString>("status");
    QTest::newRow("unlocked") << 0 << 0
                              << kTime +
                                     " \"Check Lock\"Command Response=0x00(The Byte is unlocked)";
    QTest::newRow("locked") << 0 << 1
                            << kTime + " \"Check Lock\"Command Response=0x01(The Byte is locked)";
    QTest::newRow("other state") << 0 << 2 << kTime + "\"Check Lock\"successfully";
    // The reply says "locked" as well, but after a failed call only the error may be shown.
    QTest::newRow("failure") << 0xFB << 1 << kTime + "Command Response=0xFB(No Tag Operable)";
}

void Iso6BPageTest::checkProtect() {
    QFETCH(int, result);
    QFETCH(int, lockState);
    QFETCH(QString, status);
    withTarget(kId1);
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("10"));
    vq::fake::script("CheckLock_6B", Reply{result}.set("lockState", lockState));
    iso6b(w()).Button15->click();
    const vq::fake::Call call = vq::fake::calls("CheckLock_6B").at(0);
    QCOMPARE(call.bytes("id"), hexBytes(kId1));
    QCOMPARE(call.arg("address"), 16);
    QCOMPARE(w().StatusText(0), status);
    QVERIFY(h->boxes.boxes().empty());
}

void Iso6BPageTest::clearEmptiesTheMemo() {
    // Two lines, so the test would notice if only one of them were removed.
    iso6b(w()).Memo_DataShow_6B->setPlainText(QStringLiteral("00\n11"));
    iso6b(w()).Button22->click();
    QCOMPARE(iso6b(w()).Memo_DataShow_6B->toPlainText(), QString());
}

QTEST_MAIN(Iso6BPageTest)
#include "test_iso6b_page.moc"
