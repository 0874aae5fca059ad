// Ports end to end: the real window and driver against the simulator on a pseudo-terminal,
// each test with its own simulator in its own registry.
#include "ports/ports_page.h"
#include "tests/support/sim_process.h"
#include "tests/ui/drop_down.h"
#include "tests/ui/sim_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The controls of the pages this file tests.
namespace {
// The struct is const but its widgets are reached through pointers, so callers can still change
// them.
const vq::ports::PortsPageControls& tabSheet1(TfrmUHFReaderdemomain& w) {
    return page<vq::ports::PortsPage>(w).controls();
}
} // namespace

namespace {

// Acts like a user choosing an entry: setCurrentIndex alone does not emit activated, so the signal
// is sent by hand for the slots that listen to it. The port number doubles as the list index, so 3
// must select COM3.
void pickPort(TfrmUHFReaderdemomain& w, int com) {
    tabSheet1(w).ComboBox_COM->setCurrentIndex(com);
    emit tabSheet1(w).ComboBox_COM->activated(com);
}

// The list of open ports shows this text as it stands, while StatusText(1) is expected with one
// space in front of it.
QString comText(int com) {
    return QStringLiteral("COM%1").arg(com);
}

// Another program holding the device the way cooperating serial programs do.
class PortHolder {
public:
    // O_NONBLOCK keeps open from waiting for a carrier, O_NOCTTY keeps the terminal from becoming
    // this process's controlling one, and O_CLOEXEC keeps a program started later from inheriting
    // the descriptor and with it the lock.
    explicit PortHolder(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        // LOCK_NB makes flock fail at once when the device is locked elsewhere. The descriptor is
        // then given up, so fd_ is 0 or above only while the lock is held.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~PortHolder() { release(); }
    // Two copies would close the same descriptor number, the second time perhaps after it had been
    // reused.
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    bool holding() const { return fd_ >= 0; }
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        // Setting -1 lets release run twice, as it does when a test calls it and the destructor
        // follows.
        fd_ = -1;
    }

private:
    int fd_;
};

} // namespace

// Qt Test runs the private slots in turn as separate tests. Each declares its simulator before its
// window, so the window is destroyed first.
class PortsSimTest : public QObject {
    Q_OBJECT
private slots:
    void openWithDefaultsFindsTheSimulator();
    void chosenPortFindsTheReadersRate();
    void closingTheLastPortReturnsToComClosed();
    void noReaderAnsweringAtTheDefaultRate();
    void portHeldByAnotherProgram();
    void switchingAwayFromAPortWhoseReaderIsGone();
};

void PortsSimTest::openWithDefaultsFindsTheSimulator() {
    vq::test::SimProcess sim;
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    // The checks follow with no wait, so the search, the open and the reading of the parameters
    // must be finished when trigger returns.
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->itemText(0), comText(sim.com()));
    QCOMPARE(w.StatusText(1), " " + comText(sim.com()));
    QCOMPARE(w.PortHandle(), sim.com());
    QVERIFY(w.connection().fComReady());
    // The simulator's shipped parameters.
    QCOMPARE(w.operation().fLastResult, 0);
    QCOMPARE(named<QLineEdit>(w, "Edit_Version")->text(), QStringLiteral("03.01"));
    QCOMPARE(tabSheet1(w).Edit_ComAdr->text(), QStringLiteral("00"));
    QCOMPARE(w.operation().fReaderAddr, std::uint8_t{0x00});
    QCOMPARE(tabSheet1(w).Edit_Type->text(), QStringLiteral("Quorvane"));
    QCOMPARE(named<QLineEdit>(w, "Edit_powerdBm")->text(), QStringLiteral("13"));
    QCOMPARE(named<QLineEdit>(w, "Edit_scantime")->text(), QStringLiteral("30*100ms"));
    QCOMPARE(named<QLineEdit>(w, "Edit_dminfre")->text(), QStringLiteral("902.6MHz"));
    QCOMPARE(named<QLineEdit>(w, "Edit_dmaxfre")->text(), QStringLiteral("927.4MHz"));
    QVERIFY(named<QCheckBox>(w, "ISO180006B")->isChecked() &&
            named<QCheckBox>(w, "EPCC1G2")->isChecked());
    QCOMPARE(tabSheet1(w).ComboBox_baud->currentText(), QStringLiteral("57600bps"));

    // Pressed again while the only reader is open here: nothing to add and nothing to report.
    action(w, "Action_OpenCOM")->trigger();
    // The recorded texts add up over the life of the window, so this covers both presses.
    QCOMPARE(h.boxes.texts().join("|"), QString());
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 1);
    QCOMPARE(w.PortHandle(), sim.com());
    QCOMPARE(w.StatusText(1), " " + comText(sim.com()));
}

// The simulator runs at rate code 2, shown as 38400bps, not at the 57600bps of the default open.
// With a port picked, the open has to try other rates until the reader answers.
void PortsSimTest::chosenPortFindsTheReadersRate() {
    vq::test::SimProcess sim({"--com", "3", "--baud", "2"});
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    pickPort(w, 3);
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->itemText(0), comText(3));
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t{2});
    QCOMPARE(tabSheet1(w).ComboBox_baud->currentText(), QStringLiteral("38400bps"));
    QCOMPARE(named<QLineEdit>(w, "Edit_Version")->text(), QStringLiteral("03.01"));
    // Null means that each override cursor set during the search was taken off again.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void PortsSimTest::closingTheLastPortReturnsToComClosed() {
    vq::test::SimProcess sim;
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    action(w, "Action_OpenCOM")->trigger();
    // Without an open port to start from, the empty list after closing would prove nothing.
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 1);
    action(w, "Action_CloseCOM")->trigger();

    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
    QCOMPARE(w.StatusText(1), QStringLiteral("COM Closed"));
    QVERIFY(!w.connection().fComReady());
    QCOMPARE(w.connection().fOpenedPort(), -1);
    // The port was really closed: the automatic search, which skips open ports, finds it again.
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->itemText(0), comText(sim.com()));
}

void PortsSimTest::noReaderAnsweringAtTheDefaultRate() {
    vq::test::SimProcess sim({"--baud", "6"});
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    action(w, "Action_OpenCOM")->trigger();

    // The failed search reports once.
    QCOMPARE(h.boxes.texts(), QStringList{"Serial Communication Error"});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
    QCOMPARE(w.StatusText(1), QStringLiteral("COM Closed"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // The window keeps working: at the reader's rate the search finds it.
    tabSheet1(w).ComboBox_baud2->setCurrentIndex(4);
    // Entry 4 of ComboBox_baud2 selects 115200bps, while the simulator's code for that rate is 6:
    // list index and rate code are not interchangeable.
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->itemText(0), comText(sim.com()));
    QCOMPARE(tabSheet1(w).ComboBox_baud->currentText(), QStringLiteral("115200bps"));
}

void PortsSimTest::portHeldByAnotherProgram() {
    vq::test::SimProcess sim({"--com", "4"});
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    PortHolder holder(sim.ptyPath());
    // If the lock had not been obtained, the failures expected next would have another cause.
    QVERIFY(holder.holding());

    action(w, "Action_OpenCOM")->trigger(); // the automatic search passes over a held device
    pickPort(w, 4);
    action(w, "Action_OpenCOM")->trigger(); // every rate fails on it
    // One text from the automatic search and one from the picked port.
    QCOMPARE(h.boxes.texts(),
             (QStringList{"Serial Communication Error", "Serial Communication Error"}));
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
    QVERIFY(!w.connection().fComReady());

    // Only the lock has changed: the pick of COM4 still stands, so the same action must now
    // succeed.
    holder.release();
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->itemText(0), comText(4));
    QCOMPARE(named<QLineEdit>(w, "Edit_Version")->text(), QStringLiteral("03.01"));
}

void PortsSimTest::switchingAwayFromAPortWhoseReaderIsGone() {
    vq::test::SimProcess first;
    // Sharing the registry of the first simulator lets one window find both.
    vq::test::SimProcess second({}, first.registryDir());
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    action(w, "Action_OpenCOM")->trigger();
    action(w, "Action_OpenCOM")->trigger(); // the search passes over the port open here
    QComboBox* list = portControls(w).ComboBox_AlreadyOpenCOM;
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentIndex(), 1);
    // Which simulator is opened first is not fixed, so the current port decides. This must be read
    // before the switch, which changes PortHandle.
    vq::test::SimProcess& gone = w.PortHandle() == first.com() ? first : second;
    const int alive = w.PortHandle() == first.com() ? second.com() : first.com();
    gone.stop();

    // The first pick of the other entry switches to it: the dead port is not opened again.
    QVERIFY(pickInDropDown(list, 0));
    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(list->currentText(), comText(alive));
    QCOMPARE(w.PortHandle(), alive);
    QCOMPARE(w.StatusText(1), " " + comText(alive));
    QCOMPARE(named<QLineEdit>(w, "Edit_Version")->text(), QStringLiteral("03.01"));
}

// The moc file has to be included here because the Q_OBJECT class is defined in a source file, not
// in a header.
QTEST_MAIN(PortsSimTest)
#include "test_ports_sim.moc"
