// The one tick pattern of every polling timer of the window: a tick nested inside a running one
// does nothing at all, a failure inside a tick still clears the busy flag, and a tick that ends
// after a close request closes the window. One row per timer; the 18000-6B timers join here.
#include "tests/ui/window_harness.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <stdexcept>

using vq::fake::Reply;
using W = TfrmUHFReaderdemomain;

namespace {

struct Loop {
    const char* driverFunction;
    std::function<void(W&)> start; // the loop running, its timer too slow to tick by itself
    std::function<void(W&)> tick;
    std::function<bool(const W&)> busy;
};

constexpr int kHour = 3600 * 1000;

Loop loop(const QString& name) {
    if (name == "inventory")
        return {"Inventory_G2",
                [](W& w) {
                    ui(w).Timer_Test_->setInterval(kHour);
                    ui(w).Timer_G2_Read->setInterval(kHour);
                    ui(w).SpeedButton_Query->click();
                },
                [](W& w) { w.Timer_Test_Timer(ui(w).Timer_Test_); },
                [](const W& w) { return w.operation().fInventoryBusy; }};
    if (name == "memory read")
        return {"ReadCard_G2",
                [](W& w) {
                    ui(w).Timer_G2_Read->setInterval(kHour);
                    ui(w).SpeedButton_Read_G2->click();
                },
                [](W& w) { w.Timer_G2_ReadTimer(ui(w).Timer_G2_Read); },
                [](const W& w) { return w.operation().fReadBusy; }};
    return {"CheckEASAlarm_G2",
            [](W& w) {
                ui(w).Timer_G2_Alarm->setInterval(kHour);
                ui(w).SpeedButton_CheckAlarm_G2->click();
            },
            [](W& w) { w.Timer_G2_AlarmTimer(ui(w).Timer_G2_Alarm); },
            [](const W& w) { return w.operation().fAlarmCheckBusy; }};
}

} // namespace

class PollTickTest : public QObject {
    Q_OBJECT
private slots:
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

private:
    void rows() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"inventory", "memory read", "alarm check"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    W& w() { return h->w(); }
    std::unique_ptr<WindowHarness> h;
};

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
        arrange(w()).fAppClosing = false;
    }));
    l.tick(w());
    QVERIFY(busyInside);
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
    QVERIFY(!w().handlerGuard().run([&] { l.tick(w()); }));
    QVERIFY(!l.busy(w()));
    QCOMPARE(h->boxes.texts(), QStringList{"driver fell over"});
    l.tick(w());
    QCOMPARE(vq::fake::calls(l.driverFunction).size(), std::size_t{2});
}

void PollTickTest::tickClosesTheWindowAfterACloseRequest() {
    QFETCH(QString, name);
    const Loop l = loop(name);
    l.start(w());
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    arrange(w()).fAppClosing = true;
    l.tick(w());
    QCOMPARE(vq::fake::calls(l.driverFunction).size(), std::size_t{1});
    QVERIFY(!w().isVisible());
}

void PollTickTest::reconnectionShowsOnTheStatusLineOnce() {
    QFETCH(QString, name);
    const Loop l = loop(name);
    arrangeConnection(w()).madeCurrent(7);
    l.start(w());
    l.tick(w());
    QVERIFY(!ui(w()).StatusBar1Panels[0]->text().endsWith(" COM7 reconnected"));
    vq::fake::setReconnections(1); // the driver re-opened COM7 during the next call
    l.tick(w());
    QVERIFY2(ui(w()).StatusBar1Panels[0]->text().endsWith(" COM7 reconnected"),
             qPrintable(ui(w()).StatusBar1Panels[0]->text()));
    ui(w()).StatusBar1Panels[0]->clear();
    l.tick(w());
    QVERIFY(!ui(w()).StatusBar1Panels[0]->text().endsWith(" COM7 reconnected"));
}

QTEST_MAIN(PollTickTest)
#include "test_poll_ticks.moc"
