// The one tick pattern of every polling timer of the window: a tick nested inside a running one
// does nothing at all, a failure inside a tick still clears the busy flag, and a tick that ends
// after a close request closes the window. One row per timer. The two loops with an interval
// list (the inventory and the 18000-6B query) share its rule too.
#include "inventory/read_tags_page.h"
#include "iso6b/iso6b_page.h"
#include "tag_access/tag_access_page.h"
#include "tests/ui/window_harness.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <stdexcept>

// The controls of the pages this file tests.
namespace {
const vq::inventory::ReadTagsControls& readTags(TfrmUHFReaderdemomain& w) {
    return page<vq::inventory::ReadTagsPage>(w).controls();
}
const vq::iso6b::Iso6bControls& iso6b(TfrmUHFReaderdemomain& w) {
    return page<vq::iso6b::Iso6bPage>(w).controls();
}
const vq::tag_access::TagAccessControls& tabSheet2(TfrmUHFReaderdemomain& w) {
    return page<vq::tag_access::TagAccessPage>(w).controls();
}
} // namespace

using vq::fake::Reply;
using W = TfrmUHFReaderdemomain;

namespace {

// Holds closures that take the window as an argument, so a Loop can be built before anything runs
// and keeps no window of its own. The memory read and the alarm check leave the last three members
// empty. Calling an empty std::function throws, so only a test whose rows are limited to the
// inventory and the 6B query may use them.
struct Loop {
    const char* driverFunction;
    std::function<void(W&)> start; // the loop running, its timer too slow to tick by itself
    std::function<void(W&)> tick;
    std::function<bool(const W&)> busy;
    // The loops with an interval list: the list, their timer and their toggle.
    std::function<QComboBox*(W&)> intervalList;
    std::function<QTimer*(W&)> timer;
    std::function<void(W&)> press;
};

// An hour in milliseconds, 3,600,000, the unit QTimer::setInterval takes. The ticks a test counts
// are then its own, even while it runs the event loop to wait for the window.
constexpr int kHour = 3600 * 1000;

// The names compared here must match those in rows() and interval_data(). The last return has no
// comparison: "alarm check" gets there by matching none of the others, and so would a misspelt
// name.
Loop loop(const QString& name) {
    if (name == "inventory")
        return {"Inventory_G2",
                [](W& w) {
                    // The slow intervals go in before the click that starts the loop, so no tick
                    // falls due at the normal pace in between.
                    readTags(w).Timer_Test_->setInterval(kHour);
                    tabSheet2(w).Timer_G2_Read->setInterval(kHour);
                    readTags(w).SpeedButton_Query->click();
                },
                [](W& w) {
                    // The handler is called directly, with its timer as the sender, instead of
                    // through a timeout. An exception from it therefore reaches the caller, which
                    // the failure test needs.
                    page<vq::inventory::ReadTagsPage>(w).Timer_Test_Timer(readTags(w).Timer_Test_);
                },
                [](const W& w) {
                    return page<vq::inventory::ReadTagsPage>(w).operation().fInventoryBusy;
                },
                [](W& w) { return tabSheet2(w).ComboBox_IntervalTime; },
                [](W& w) { return readTags(w).Timer_Test_; },
                [](W& w) { readTags(w).SpeedButton_Query->click(); }};
    if (name == "6B query")
        return {"Inventory_6B",
                [](W& w) {
                    iso6b(w).Timer_Test_6B->setInterval(kHour);
                    iso6b(w).SpeedButton_Query_6B->click();
                },
                [](W& w) { page<vq::iso6b::Iso6bPage>(w).Timer_G2_Timer(iso6b(w).Timer_Test_6B); },
                [](const W& w) { return page<vq::iso6b::Iso6bPage>(w).operation().f6BQueryBusy; },
                [](W& w) { return iso6b(w).ComboBox_IntervalTime_6B; },
                [](W& w) { return iso6b(w).Timer_Test_6B; },
                [](W& w) { iso6b(w).SpeedButton_Query_6B->click(); }};
    if (name == "memory read")
        return {
            "ReadCard_G2",
            [](W& w) {
                tabSheet2(w).Timer_G2_Read->setInterval(kHour);
                tabSheet2(w).SpeedButton_Read_G2->click();
            },
            [](W& w) {
                page<vq::tag_access::TagAccessPage>(w).Timer_G2_ReadTimer(
                    tabSheet2(w).Timer_G2_Read);
            },
            [](const W& w) { return page<vq::tag_access::TagAccessPage>(w).operation().fReadBusy; },
            {},
            {},
            {}};
    return {"CheckEASAlarm_G2",
            [](W& w) {
                tabSheet2(w).Timer_G2_Alarm->setInterval(kHour);
                tabSheet2(w).SpeedButton_CheckAlarm_G2->click();
            },
            [](W& w) {
                page<vq::tag_access::TagAccessPage>(w).Timer_G2_AlarmTimer(
                    tabSheet2(w).Timer_G2_Alarm);
            },
            [](const W& w) {
                return page<vq::tag_access::TagAccessPage>(w).operation().fAlarmCheckBusy;
            },
            {},
            {},
            {}};
}

} // namespace

class PollTickTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around every data row, so a row starts with a new harness and
    // no busy flag or interval is left from the row before.
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void nestedTickDoesNothing_data() { rows(); }
    void nestedTickDoesNothing();
    void failureInsideATickClearsTheBusyFlag_data() { rows(); }
    void failureInsideATickClearsTheBusyFlag();
    void tickClosesTheWindowAfterACloseRequest_data() { rows(); }
    void tickClosesTheWindowAfterACloseRequest();
    void reconnectionShowsOnTheStatusLineOnce_data() { rows(); }
    void reconnectionShowsOnTheStatusLineOnce();
    void interval_data();
    void interval();

private:
    void rows() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"inventory", "memory read", "alarm check", "6B query"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    W& w() { return h->w(); }
    std::unique_ptr<WindowHarness> h;
};

// To catch a tick halfway, the scripted reply runs its lambda while the driver call is under way,
// and the lambda ticks the same loop again.
void PollTickTest::nestedTickDoesNothing() {
    QFETCH(QString, name);
    const Loop l = loop(name);
    l.start(w());
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    bool busyInside = false;
    vq::fake::script(l.driverFunction, Reply{0x01}.whileRunning([&] {
        busyInside = l.busy(w());
        arrange(w()).fAppClosing = true; // a nested tick ignores even this
        l.tick(w());
        // Taken back before the outer tick ends, or that tick would see the request and close the
        // window, failing the visibility check below.
        arrange(w()).fAppClosing = false;
    }));
    l.tick(w());
    QVERIFY(busyInside);
    // The outer tick accounts for the one call; a nested tick that got through to the driver would
    // make it two.
    QCOMPARE(vq::fake::calls(l.driverFunction).size(), std::size_t{1});
    QVERIFY(!l.busy(w()));
    QVERIFY(w().isVisible());
}

void PollTickTest::failureInsideATickClearsTheBusyFlag() {
    QFETCH(QString, name);
    const Loop l = loop(name);
    l.start(w());
    vq::fake::script(l.driverFunction,
                     Reply{0}.whileRunning([] { throw std::runtime_error("driver fell over"); }));
    // run() returns false when the handler threw and reports the exception's text, so the failure
    // has left the tick completely by the time the flag is checked.
    QVERIFY(!w().handlerGuard().run([&] { l.tick(w()); }));
    QVERIFY(!l.busy(w()));
    QCOMPARE(h->boxes.texts(), QStringList{"driver fell over"});
    // This tick runs outside the guard, so it must not throw. The second driver call proves that
    // the loop still works, since a flag left set would have turned the tick away.
    l.tick(w());
    QCOMPARE(vq::fake::calls(l.driverFunction).size(), std::size_t{2});
}

void PollTickTest::tickClosesTheWindowAfterACloseRequest() {
    QFETCH(QString, name);
    const Loop l = loop(name);
    l.start(w());
    // Shown first, because the last check would hold for a window that had never been visible.
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    arrange(w()).fAppClosing = true;
    l.tick(w());
    // The request does not cut the tick short: its driver call is still made, and the window
    // closes after it.
    QCOMPARE(vq::fake::calls(l.driverFunction).size(), std::size_t{1});
    QVERIFY(!w().isVisible());
}

void PollTickTest::reconnectionShowsOnTheStatusLineOnce() {
    QFETCH(QString, name);
    const Loop l = loop(name);
    arrangeConnection(w()).madeCurrent(7);
    l.start(w());
    l.tick(w());
    QVERIFY(!shell(w()).StatusBar1Panels[0]->text().endsWith(" COM7 reconnected"));
    vq::fake::setReconnections(1); // the driver re-opened COM7 during the next call
    l.tick(w());
    QVERIFY2(shell(w()).StatusBar1Panels[0]->text().endsWith(" COM7 reconnected"),
             qPrintable(shell(w()).StatusBar1Panels[0]->text()));
    // Cleared because the old message would otherwise still be there. The third tick then shows
    // whether the same reconnection is announced a second time.
    shell(w()).StatusBar1Panels[0]->clear();
    l.tick(w());
    QVERIFY(!shell(w()).StatusBar1Panels[0]->text().endsWith(" COM7 reconnected"));
}

// The list runs from 40ms in steps of 10, so index 7 is 40 + 7 * 10 = 110 and index 26 is 300.
// Entries below 100 give 100: index 5 is 90ms and becomes 100. Typed text counts only when it
// equals an item; "155" gives 100 although the number is larger, because the unit is missing.
void PollTickTest::interval_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index"); // -1: type the text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ms");

    const struct {
        const char* item;
        int index;
        const char* typed;
        int ms;
    } cases[] = {
        {"40ms, below the shortest", 0, "", 100},
        {"90ms, index 5", 5, "", 100},
        {"100ms, index 6", 6, "", 100},
        {"110ms", 7, "", 110},
        {"300ms, the last", 26, "", 300},
        {"typed text of an item", -1, "150ms", 150},
        {"typed text of no item", -1, "95ms", 100},
        {"typed number without unit", -1, "155", 100},
    };
    // Only these two loops fill in intervalList, timer and press, which interval() calls.
    for (const char* name : {"inventory", "6B query"}) {
        for (const auto& c : cases) {
            QTest::addRow("%s, %s", name, c.item)
                << QString::fromLatin1(name) << c.index << QString::fromLatin1(c.typed) << c.ms;
        }
    }
}

void PollTickTest::interval() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(int, ms);
    // The loop's start is not used here, as it would set the timer to an hour and hide the
    // interval under test.
    const Loop l = loop(name);
    QComboBox* box = l.intervalList(w());
    QTimer* timer = l.timer(w());

    QCOMPARE(box->currentText(), QStringLiteral("50ms"));
    // The lower limit of 100 applies to a choice made in the box, not to this starting value.
    QCOMPARE(timer->interval(), 50); // the start-up selection changes nothing
    if (index >= 0) {
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, the signal of an operator's pick, so the
        // test sends it.
        emit box->activated(index);
    } else {
        // Emptied first, or the keys would be added to the "50ms" already there.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), typed);
    }
    QCOMPARE(timer->interval(), ms);

    // The interval outlives stop and start.
    l.press(w());
    // Together the three presses start, stop and start the loop, so the interval is checked on a
    // restarted timer.
    l.press(w());
    l.press(w());
    QCOMPARE(timer->interval(), ms);
}

QTEST_MAIN(PollTickTest)
#include "test_poll_ticks.moc"
