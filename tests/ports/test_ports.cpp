// Opening, closing and switching reader ports, against the recording fake of the driver: exact
// driver arguments and order, the open-port list, status panels, messages and the cursor.
#include "log/convert.h"
#include "ports/ports_page.h"
#include "tests/ports/fake_reader.h"
#include "tests/ui/drop_down.h"
#include "tests/ui/window_harness.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

// The controls of the pages this file tests.
namespace {
const vq::ports::PortsPageControls& tabSheet1(TfrmUHFReaderdemomain& w) {
    return page<vq::ports::PortsPage>(w).controls();
}
} // namespace

using fake_reader::Info;
using Names = std::vector<std::string>;

namespace {

QStringList listItems(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

void pickPort(TfrmUHFReaderdemomain& w, int com) {
    tabSheet1(w).ComboBox_COM->setCurrentIndex(com); // item n is " COM<n>"
    emit tabSheet1(w).ComboBox_COM->activated(com);
}

// The operator opens the drop-down of the open-port list and picks index in it.
void dropDown(TfrmUHFReaderdemomain& w, int index, PickBy by = PickBy::Mouse) {
    QVERIFY(pickInDropDown(portControls(w).ComboBox_AlreadyOpenCOM, index, by));
}

// The fields the information query fills, blank after a close or a switch.
void verifyInfoBlank(TfrmUHFReaderdemomain& w) {
    for (QLineEdit* field :
         {tabSheet1(w).Edit_Type, named<QLineEdit>(w, "Edit_Version"), tabSheet1(w).Edit_ComAdr,
          named<QLineEdit>(w, "Edit_powerdBm"), named<QLineEdit>(w, "Edit_scantime"),
          named<QLineEdit>(w, "Edit_dminfre"), named<QLineEdit>(w, "Edit_dmaxfre")})
        QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
    QVERIFY(!named<QCheckBox>(w, "ISO180006B")->isChecked() &&
            !named<QCheckBox>(w, "EPCC1G2")->isChecked());
    QCOMPARE(shell(w).PageControl1->currentWidget(), shell(w).TabSheet_EPCC1G2);
    QVERIFY(named<QRadioButton>(w, "RadioButton_band1")->isChecked());
    QCOMPARE(named<QComboBox>(w, "ComboBox_dminfre")->count(), 63);
}

} // namespace

class PortsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() {
        h.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr); // every way out restores it
    }

    void openWithDefaultsSearchesAutomatically();
    void readerAddressText_data();
    void readerAddressText();
    void chosenPortTriesEachBaudCode_data();
    void chosenPortTriesEachBaudCode();
    void chosenPortAlreadyOpen();
    void silentReaderAfterOpenClosesThePortAgain_data();
    void silentReaderAfterOpenClosesThePortAgain();
    void silentReaderWhileAnotherPortIsOpenKeepsThatPortCurrent_data();
    void silentReaderWhileAnotherPortIsOpenKeepsThatPortCurrent();
    void portNumberOfTheItems_data();
    void portNumberOfTheItems();
    void noReaderFoundWhileAnotherPortIsOpen();
    void openingAThirdPortMakesItCurrent();
    void closingTheSelectedPortReopensTheFirst();
    void closingTheLastPortReturnsToNoPort();
    void failedReopenAfterACloseIsReported();
    void automaticSearchFindingOnlyPortsOpenHereSaysNothing();
    void closeWithNoPortOpen();
    void closeFailureKeepsTheEntry();
    void dropDownReopensTheSelectedPort_data();
    void dropDownReopensTheSelectedPort();
    void dropDownSwitchesToThePickedEntry_data();
    void dropDownSwitchesToThePickedEntry();
    void dropDownClosedWithoutAPickReopensTheSelectedPort();
    void portSelectorSetsTheBaudList();
    void emptyReportedAddressEndsTheOpenWithAReport();

private:
    void openAuto(int com, const Info& info = {}) {
        fake_reader::scriptAutoOpen(com, info);
        action(h->w(), "Action_OpenCOM")->trigger();
    }
    std::unique_ptr<WindowHarness> h;
};

void PortsTest::openWithDefaultsSearchesAutomatically() {
    TfrmUHFReaderdemomain& w = h->w();
    bool hourglassWhileProbing = false;
    vq::fake::script("AutoOpenComPort", fake_reader::openReply(3).set("port", 3).whileRunning([&] {
        const QCursor* cursor = QApplication::overrideCursor();
        hourglassWhileProbing = cursor && cursor->shape() == Qt::WaitCursor;
    }));
    fake_reader::scriptInfo(Info{.address = 0x00});
    action(w, "Action_OpenCOM")->trigger();
    QVERIFY(hourglassWhileProbing);

    QCOMPARE(vq::fake::callNames(), (Names{"AutoOpenComPort", "GetReaderInformation"}));
    const auto open = vq::fake::calls("AutoOpenComPort").at(0);
    QCOMPARE(open.arg("comAdr"), 0xFF);
    QCOMPARE(open.arg("baud"), 5);
    QCOMPARE(vq::fake::calls("GetReaderInformation").at(0).arg("frmHandle"), 3);

    QCOMPARE(tabSheet1(w).ComboBox_baud->currentText(), QStringLiteral("57600bps"));
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->currentIndex(), 0);
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM3"));
    QCOMPARE(w.StatusText(0), QString()); // the query's log line is cleared again
    QCOMPARE(w.PortHandle(), 3);
    QCOMPARE(w.connection().fOpenedPort(), 3);
    QVERIFY(w.connection().fComReady());
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t{5});
    QCOMPARE(w.operation().fReaderAddr, std::uint8_t{0x00}); // the address the reader reported
    QCOMPARE(tabSheet1(w).Edit_ComAdr->text(), QStringLiteral("00"));
    QVERIFY(h->boxes.boxes().empty());
}

void PortsTest::readerAddressText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("sent");      // -1: nothing sent
    QTest::addColumn<QString>("error"); // the conversion report
    QTest::newRow("empty becomes FF") << ""
                                      << "FF" << 0xFF << "";
    QTest::newRow("hex") << "0A"
                         << "0A" << 0x0A << "";
    QTest::newRow("not hex (pasted)") << "G1"
                                      << "G1" << -1 << "'$G1' is not a valid integer value";
}

void PortsTest::readerAddressText() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, sent);
    QFETCH(QString, error);
    TfrmUHFReaderdemomain& w = h->w();
    tabSheet1(w).Edit_CmdComAddr->setText(typed);
    fake_reader::scriptAutoOpen(3);
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(tabSheet1(w).Edit_CmdComAddr->text(), shown);
    const auto opens = vq::fake::calls("AutoOpenComPort");
    if (sent < 0) {
        QVERIFY(opens.empty());
        QCOMPARE(h->boxes.texts(), QStringList{error});
        // The window goes on working: a valid address opens the port.
        tabSheet1(w).Edit_CmdComAddr->setText(QStringLiteral("FF"));
        action(w, "Action_OpenCOM")->trigger();
        QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    } else {
        QCOMPARE(opens.size(), std::size_t{1});
        QCOMPARE(opens[0].arg("comAdr"), sent);
        QVERIFY(h->boxes.boxes().empty());
    }
}

void PortsTest::chosenPortTriesEachBaudCode_data() {
    QTest::addColumn<QList<int>>("results"); // one per attempt, in order
    QTest::addColumn<QList<int>>("codesTried");
    QTest::addColumn<QString>("baudShown"); // ComboBox_baud after the open
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("first code answers")
        << QList<int>{0} << QList<int>{6} << "115200bps" << QStringList{"COM3"} << QStringList{};
    QTest::newRow("code 4 accepted shows 38400")
        << QList<int>{0x30, 0x30, 0} << QList<int>{6, 5, 4} << "38400bps" << QStringList{"COM3"}
        << QStringList{};
    QTest::newRow("last code answers")
        << QList<int>{0x30, 0x30, 0xFF, 0x30, 0x30, 0} << QList<int>{6, 5, 4, 2, 1, 0} << "9600bps"
        << QStringList{"COM3"} << QStringList{};
    QTest::newRow("no code answers")
        << QList<int>{0x30, 0x30, 0xFF, 0x30, 0x30, 0x30} << QList<int>{6, 5, 4, 2, 1, 0}
        << "57600bps" << QStringList{} << QStringList{"Serial Communication Error"};
    // Any other last result is not reported and lists nothing.
    QTest::newRow("last attempt invalid port")
        << QList<int>{0x38, 0x38, 0x38, 0x38, 0x38, 0x38} << QList<int>{6, 5, 4, 2, 1, 0}
        << "57600bps" << QStringList{} << QStringList{};
}

void PortsTest::chosenPortTriesEachBaudCode() {
    QFETCH(QList<int>, results);
    QFETCH(QList<int>, codesTried);
    QFETCH(QString, baudShown);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, messages);
    TfrmUHFReaderdemomain& w = h->w();
    pickPort(w, 3);
    for (int r : results)
        fake_reader::scriptOpen(3, r);
    fake_reader::scriptInfo();
    action(w, "Action_OpenCOM")->trigger();

    const auto opens = vq::fake::calls("OpenComPort");
    QList<int> tried;
    for (const auto& c : opens) {
        QCOMPARE(c.arg("port"), 3);
        QCOMPARE(c.arg("comAdr"), 0xFF);
        tried << static_cast<int>(c.arg("baud"));
    }
    QCOMPARE(tried, codesTried);
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t(codesTried.last()));
    QCOMPARE(tabSheet1(w).ComboBox_baud->currentText(), baudShown);
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), listed);
    QCOMPARE(h->boxes.texts(), messages);
    QCOMPARE(vq::fake::calls("GetReaderInformation").size(), std::size_t(listed.size()));
    QCOMPARE(w.connection().fComReady(), !listed.isEmpty());
    QCOMPARE(w.StatusText(1), listed.isEmpty() ? QStringLiteral("COM Closed") : " COM3");
}

void PortsTest::chosenPortAlreadyOpen() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    w.SetStatusText(1, QStringLiteral("untouched"));
    vq::fake::reset();
    pickPort(w, 3);
    fake_reader::scriptOpen(3, 0x35);
    bool hourglassOverTheBox = true;
    h->boxes.onShow = [&](const vq::widgets::BoxRequest&) {
        hourglassOverTheBox = QApplication::overrideCursor() != nullptr;
    };
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(vq::fake::callNames(), Names{"OpenComPort"}); // no further code is tried
    QCOMPARE(h->boxes.texts(), QStringList{"COM Opened"});
    QVERIFY(!hourglassOverTheBox);
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    QCOMPARE(w.StatusText(1), QStringLiteral("untouched")); // the operation ended at once
}

void PortsTest::silentReaderAfterOpenClosesThePortAgain_data() {
    QTest::addColumn<int>("chosenPort"); // 0: automatic search
    QTest::addColumn<int>("infoResult");
    QTest::newRow("auto, communication error") << 0 << 0x30;
    QTest::newRow("auto, port occupied") << 0 << 0x35;
    QTest::newRow("chosen, communication error") << 4 << 0x30;
    QTest::newRow("chosen, port occupied") << 4 << 0x35;
}

void PortsTest::silentReaderAfterOpenClosesThePortAgain() {
    QFETCH(int, chosenPort);
    QFETCH(int, infoResult);
    TfrmUHFReaderdemomain& w = h->w();
    if (chosenPort == 0) {
        vq::fake::script("AutoOpenComPort", fake_reader::openReply(4).set("port", 4));
    } else {
        pickPort(w, chosenPort);
        fake_reader::scriptOpen(4);
    }
    fake_reader::scriptInfo({}, infoResult);
    std::size_t closesWhenTold = 99;
    bool hourglassOverTheBox = true;
    h->boxes.onShow = [&](const vq::widgets::BoxRequest&) {
        closesWhenTold = vq::fake::calls("CloseSpecComPort").size();
        hourglassOverTheBox = QApplication::overrideCursor() != nullptr;
    };
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(h->boxes.texts(), QStringList{"Serial Communication Error or Occupied"});
    QCOMPARE(closesWhenTold, std::size_t{0}); // told first, then closed
    QVERIFY(!hourglassOverTheBox);            // the box waits on the operator, not the reader
    const auto closes = vq::fake::calls("CloseSpecComPort");
    QCOMPARE(closes.size(), std::size_t{1});
    QCOMPARE(closes[0].arg("port"), 4);
    QCOMPARE(vq::fake::calls("OpenComPort").size(), std::size_t(chosenPort ? 1 : 0));
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
    QVERIFY(!w.connection().fComReady());
    // The port number stays in PortHandle and the status is not refreshed.
    QCOMPARE(w.PortHandle(), 4);
    QCOMPARE(w.StatusText(1), QStringLiteral("COM Closed"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void PortsTest::silentReaderWhileAnotherPortIsOpenKeepsThatPortCurrent_data() {
    QTest::addColumn<int>("chosenPort"); // 0: automatic search
    QTest::newRow("auto") << 0;
    QTest::newRow("chosen") << 4;
}

void PortsTest::silentReaderWhileAnotherPortIsOpenKeepsThatPortCurrent() {
    QFETCH(int, chosenPort);
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    if (chosenPort == 0) {
        vq::fake::script("AutoOpenComPort", fake_reader::openReply(4).set("port", 4));
    } else {
        pickPort(w, chosenPort);
        fake_reader::scriptOpen(4);
    }
    fake_reader::scriptInfo({}, 0x30);
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(vq::fake::calls("CloseSpecComPort").at(0).arg("port"), 4);

    // Later operations go to the listed port, not to the one just closed again.
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    QCOMPARE(w.PortHandle(), 3);
    QVERIFY(w.connection().fComReady());
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM3"));
    action(w, "Action_GetReaderInformation")->trigger();
    QCOMPARE(vq::fake::calls("GetReaderInformation").back().arg("frmHandle"), 3);
}

void PortsTest::portNumberOfTheItems_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("number"); // -1: refused with the conversion error
    QTest::newRow("port selector") << " COM7" << 7;
    QTest::newRow("port selector, two digits") << " COM12" << 12;
    QTest::newRow("open-port list") << "COM3" << 3;
    QTest::newRow("open-port list, two digits") << "COM42" << 42;
    QTest::newRow("automatic search") << " AUTO" << -1;
    QTest::newRow("no number") << "COM" << -1;
}

void PortsTest::portNumberOfTheItems() {
    QFETCH(QString, item);
    QFETCH(int, number);
    if (number >= 0) {
        QCOMPARE(vq::ports::PortsPage::PortNumber(item), number);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(vq::ConvertError, vq::ports::PortsPage::PortNumber(item));
}

void PortsTest::noReaderFoundWhileAnotherPortIsOpen() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3, Info{.address = 0x12});
    vq::fake::script("AutoOpenComPort", fake_reader::openReply(0, 0x30));
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(h->boxes.texts(), QStringList{"Serial Communication Error"});
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    // The failed attempt wrote -1 into the handle; the selected entry is current again.
    QCOMPARE(w.connection().fOpenedPort(), -1);
    QCOMPARE(w.PortHandle(), 3);
    QCOMPARE(w.operation().fReaderAddr, std::uint8_t{0x12});
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM3"));
}

void PortsTest::openingAThirdPortMakesItCurrent() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    openAuto(5);
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->currentIndex(), 1);
    fake_reader::scriptOpen(3);
    fake_reader::scriptInfo();
    dropDown(w, 0);
    QCOMPARE(w.PortHandle(), 3);

    openAuto(7);
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM),
             (QStringList{"COM3", "COM5", "COM7"}));
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->currentIndex(), 2);
    QCOMPARE(w.PortHandle(), 7);
    QCOMPARE(w.connection().fOpenedPort(), 7);
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM7"));
}

void PortsTest::closingTheSelectedPortReopensTheFirst() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    openAuto(5);
    named<QRadioButton>(w, "RadioButton_band5")->setChecked(true);
    arrangeConnection(w).baudChosen(2);
    vq::fake::reset();
    fake_reader::scriptOpen(3);
    std::int32_t handleWhenRead = 0;
    QString statusWhenRead;
    vq::fake::script("GetReaderInformation",
                     fake_reader::infoReply(Info{.address = 0x07}).whileRunning([&] {
                         handleWhenRead = w.PortHandle();
                         statusWhenRead = w.StatusText(1);
                     }));
    action(w, "Action_CloseCOM")->trigger();

    QCOMPARE(vq::fake::callNames(), (Names{"CloseSpecComPort", "CloseSpecComPort", "OpenComPort",
                                           "GetReaderInformation"}));
    const auto closes = vq::fake::calls("CloseSpecComPort");
    QCOMPARE(closes[0].arg("port"), 5);
    QCOMPARE(closes[1].arg("port"), 3);
    const auto reopen = vq::fake::calls("OpenComPort").at(0);
    QCOMPARE(reopen.arg("port"), 3);
    QCOMPARE(reopen.arg("comAdr"), 0xFF);
    QCOMPARE(reopen.arg("baud"), 2);
    QCOMPARE(handleWhenRead, 3);
    QCOMPARE(statusWhenRead, QStringLiteral(" COM3"));

    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->currentIndex(), 0);
    QVERIFY(w.connection().fComReady());
    QCOMPARE(w.connection().fOpenedPort(), 3);
    QCOMPARE(tabSheet1(w).Edit_ComAdr->text(), QStringLiteral("07")); // re-read
    QCOMPARE(shell(w).PageControl1->currentWidget(), shell(w).TabSheet_EPCC1G2);
    QVERIFY(named<QRadioButton>(w, "RadioButton_band1")->isChecked());
}

void PortsTest::failedReopenAfterACloseIsReported() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    openAuto(5);
    openAuto(7);
    vq::fake::reset();
    fake_reader::scriptOpen(3, 0x30); // the first remaining port stays silent
    fake_reader::scriptOpen(5);
    fake_reader::scriptInfo(Info{.address = 0x09});
    QStringList listedWhenTold;
    h->boxes.onShow = [&](const vq::widgets::BoxRequest&) {
        listedWhenTold = listItems(portControls(w).ComboBox_AlreadyOpenCOM);
    };
    action(w, "Action_CloseCOM")->trigger(); // COM7, the selected one

    QCOMPARE(h->boxes.texts(), QStringList{"Serial Communication Error"});
    QCOMPARE(listedWhenTold, QStringList{"COM5"}); // the port that failed is gone already
    const auto opens = vq::fake::calls("OpenComPort");
    QCOMPARE(opens.size(), std::size_t{2});
    QCOMPARE(opens[0].arg("port"), 3);
    QCOMPARE(opens[1].arg("port"), 5);
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM5"});
    QCOMPARE(w.PortHandle(), 5);
    QVERIFY(w.connection().fComReady());
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM5"));
    QCOMPARE(tabSheet1(w).Edit_ComAdr->text(), QStringLiteral("09"));

    // When no remaining port opens again, nothing stays listed.
    vq::fake::reset();
    h->boxes.clear();
    openAuto(8);
    vq::fake::script("OpenComPort", fake_reader::openReply(0, 0x30));
    action(w, "Action_CloseCOM")->trigger(); // COM8; COM5 then fails
    QCOMPARE(h->boxes.texts(), QStringList{"Serial Communication Error"});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
    QVERIFY(!w.connection().fComReady());
    QCOMPARE(w.connection().fOpenedPort(), -1);
    QCOMPARE(w.StatusText(1), QStringLiteral("COM Closed"));
}

void PortsTest::automaticSearchFindingOnlyPortsOpenHereSaysNothing() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3, Info{.address = 0x04});
    vq::fake::reset();
    vq::fake::script("AutoOpenComPort", fake_reader::openReply(0, 0x35).set("frmHandle", -1));
    action(w, "Action_OpenCOM")->trigger();

    QVERIFY(h->boxes.boxes().empty());
    QCOMPARE(vq::fake::callNames(), std::vector<std::string>{"AutoOpenComPort"});
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    QCOMPARE(w.PortHandle(), 3);
    QVERIFY(w.connection().fComReady());
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM3"));
}

void PortsTest::closingTheLastPortReturnsToNoPort() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_CMD);
    vq::fake::reset();
    action(w, "Action_CloseCOM")->trigger();

    QCOMPARE(vq::fake::callNames(), Names{"CloseSpecComPort"});
    QCOMPARE(vq::fake::calls("CloseSpecComPort").at(0).arg("port"), 3);
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
    QCOMPARE(w.StatusText(1), QStringLiteral("COM Closed"));
    QCOMPARE(w.connection().fOpenedPort(), -1);
    QVERIFY(!w.connection().fComReady());
    verifyInfoBlank(w);
    QVERIFY(h->boxes.boxes().empty());
}

void PortsTest::closeWithNoPortOpen() {
    TfrmUHFReaderdemomain& w = h->w();
    named<QLineEdit>(w, "Edit_Version")->setText(QStringLiteral("03.01"));
    named<QCheckBox>(w, "ISO180006B")->setChecked(true);
    named<QRadioButton>(w, "RadioButton_band3")->setChecked(true);
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_CMD);
    action(w, "Action_CloseCOM")->trigger();

    QCOMPARE(h->boxes.texts(), QStringList{"Please Choose COM Port to close"});
    QCOMPARE(h->boxes.boxes().at(0).title, QStringLiteral("Information"));
    QVERIFY(vq::fake::calls().empty());
    verifyInfoBlank(w);
}

void PortsTest::closeFailureKeepsTheEntry() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    vq::fake::script("CloseSpecComPort", 0x37);
    action(w, "Action_CloseCOM")->trigger();

    QCOMPARE(h->boxes.texts(), QStringList{"Serial Communication Error"});
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), QStringList{"COM3"});
    QVERIFY(w.connection().fComReady());
    verifyInfoBlank(w);
}

void PortsTest::dropDownReopensTheSelectedPort_data() {
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("reopenResult");
    QTest::newRow("same entry again") << 1 << 0;
    QTest::newRow("other entry") << 0 << 0;
    QTest::newRow("re-open fails") << 0 << 0x30;
}

void PortsTest::dropDownReopensTheSelectedPort() {
    QFETCH(int, pick);
    QFETCH(int, reopenResult);
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    openAuto(5, Info{.address = 0x05});
    arrangeConnection(w).baudChosen(6); // as a baud-rate write leaves it
    named<QLineEdit>(w, "Edit_Version")->setText(QStringLiteral("stale"));
    vq::fake::reset();
    const int port = pick == 0 ? 3 : 5;
    fake_reader::scriptOpen(port, reopenResult);
    fake_reader::scriptInfo(Info{.address = 0x21});
    dropDown(w, pick);

    const auto reopen = vq::fake::calls("OpenComPort");
    QCOMPARE(vq::fake::calls("CloseSpecComPort").at(0).arg("port"), port);
    QCOMPARE(reopen.size(), std::size_t{1});
    QCOMPARE(reopen[0].arg("port"), port);
    QCOMPARE(reopen[0].arg("comAdr"), 0xFF);
    QCOMPARE(reopen[0].arg("baud"), 6);
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), (QStringList{"COM3", "COM5"}));
    if (reopenResult == 0) {
        QCOMPARE(vq::fake::callNames(),
                 (Names{"CloseSpecComPort", "OpenComPort", "GetReaderInformation"}));
        QVERIFY(h->boxes.boxes().empty());
        QCOMPARE(w.PortHandle(), port);
        QCOMPARE(w.connection().fOpenedPort(), port);
        QCOMPARE(w.StatusText(1), QStringLiteral(" COM%1").arg(port));
        QCOMPARE(tabSheet1(w).Edit_ComAdr->text(), QStringLiteral("21"));
        QCOMPARE(named<QLineEdit>(w, "Edit_Version")->text(), QStringLiteral("03.01"));
    } else {
        QCOMPARE(vq::fake::callNames(), (Names{"CloseSpecComPort", "OpenComPort"}));
        QCOMPARE(h->boxes.texts(), QStringList{"Serial Communication Error"});
        QCOMPARE(w.connection().fOpenedPort(), 5); // nothing else changes
        QCOMPARE(named<QLineEdit>(w, "Edit_Version")->text(),
                 QStringLiteral("stale")); // not cleared
    }
}

void PortsTest::dropDownSwitchesToThePickedEntry_data() {
    QTest::addColumn<PickBy>("by");
    QTest::newRow("mouse") << PickBy::Mouse;
    QTest::newRow("keyboard") << PickBy::Keyboard;
}

void PortsTest::dropDownSwitchesToThePickedEntry() {
    QFETCH(PickBy, by);
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    openAuto(5);
    openAuto(7); // COM7 current
    vq::fake::reset();
    fake_reader::scriptOpen(3);
    fake_reader::scriptInfo();
    dropDown(w, 0, by);

    // Only the picked port is closed and opened again, whatever was current before.
    QCOMPARE(vq::fake::callNames(),
             (Names{"CloseSpecComPort", "OpenComPort", "GetReaderInformation"}));
    QCOMPARE(vq::fake::calls("CloseSpecComPort").at(0).arg("port"), 3);
    QCOMPARE(vq::fake::calls("OpenComPort").at(0).arg("port"), 3);
    QCOMPARE(vq::fake::calls("GetReaderInformation").at(0).arg("frmHandle"), 3);
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->currentText(), QStringLiteral("COM3"));
    QCOMPARE(w.PortHandle(), 3);
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM3"));
    QVERIFY(h->boxes.boxes().empty());
}

void PortsTest::dropDownClosedWithoutAPickReopensTheSelectedPort() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    openAuto(5);
    vq::fake::reset();
    fake_reader::scriptOpen(5);
    fake_reader::scriptInfo();
    QVERIFY(dismissDropDown(portControls(w).ComboBox_AlreadyOpenCOM));

    QTRY_COMPARE(vq::fake::callNames(),
                 (Names{"CloseSpecComPort", "OpenComPort", "GetReaderInformation"}));
    QCOMPARE(vq::fake::calls("OpenComPort").at(0).arg("port"), 5);
    QCOMPARE(w.PortHandle(), 5);
    QVERIFY(h->boxes.boxes().empty());
}

void PortsTest::portSelectorSetsTheBaudList() {
    TfrmUHFReaderdemomain& w = h->w();
    pickPort(w, 12);
    QCOMPARE(listItems(tabSheet1(w).ComboBox_baud2), QStringList{"Auto"});
    QCOMPARE(tabSheet1(w).ComboBox_baud2->currentIndex(), 0);
    pickPort(w, 0);
    QCOMPARE(listItems(tabSheet1(w).ComboBox_baud2),
             (QStringList{"9600bps", "19200bps", "38400bps", "57600bps", "115200bps"}));
    QCOMPARE(tabSheet1(w).ComboBox_baud2->currentText(), QStringLiteral("57600bps"));

    // The automatic search takes its code from the selected rate.
    tabSheet1(w).ComboBox_baud2->setCurrentIndex(4);
    fake_reader::scriptAutoOpen(3);
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(vq::fake::calls("AutoOpenComPort").at(0).arg("baud"), 6);
    QCOMPARE(tabSheet1(w).ComboBox_baud->currentText(), QStringLiteral("115200bps"));
}

void PortsTest::emptyReportedAddressEndsTheOpenWithAReport() {
    TfrmUHFReaderdemomain& w = h->w();
    openAuto(3);
    vq::fake::script("CloseSpecComPort", 0x37);
    action(w, "Action_CloseCOM")->trigger(); // fails: the entry stays, the address field is blank
    h->boxes.clear();
    w.SetStatusText(1, QStringLiteral("before"));
    vq::fake::script("AutoOpenComPort", fake_reader::openReply(0, 0x30));
    action(w, "Action_OpenCOM")->trigger();

    QCOMPARE(h->boxes.texts(),
             (QStringList{"Serial Communication Error", "'$' is not a valid integer value"}));
    QCOMPARE(w.StatusText(1), QStringLiteral("before")); // stopped before the status refresh

    // The window keeps working: a switch re-reads the reader and the next open succeeds.
    fake_reader::scriptOpen(3);
    fake_reader::scriptInfo();
    dropDown(w, 0);
    QCOMPARE(tabSheet1(w).Edit_ComAdr->text(), QStringLiteral("00"));
    openAuto(5);
    QCOMPARE(listItems(portControls(w).ComboBox_AlreadyOpenCOM), (QStringList{"COM3", "COM5"}));
    QCOMPARE(w.StatusText(1), QStringLiteral(" COM5"));
}

QTEST_MAIN(PortsTest)
#include "test_ports.moc"
