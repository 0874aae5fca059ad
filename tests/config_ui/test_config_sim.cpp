// Parameter writing end to end: the real window and driver change the simulator's parameters,
// and a baud-rate write is followed by the port's re-open at the new rate.
#include "config/reader_parameter_page.h"
#include "tests/support/sim_process.h"
#include "tests/ui/drop_down.h"
#include "tests/ui/sim_window.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

// The controls of the pages this file tests.
namespace {
const vq::config::ReaderParameterControls& readerParameter(TfrmUHFReaderdemomain& w) {
    return page<vq::config::ReaderParameterPage>(w).controls();
}
} // namespace

namespace {

const QString kAllWritten = QStringLiteral("09:15:02 Write Address Successfully,Power Success,"
                                           "Frequency Success,Baud Rate Success,"
                                           "InventoryScanTime Success");

// The operator picks the selected entry of the open-port list again in its drop-down.
void closeUpOnSelected(TfrmUHFReaderdemomain& w) {
    QVERIFY(pickInDropDown(portControls(w).ComboBox_AlreadyOpenCOM,
                           portControls(w).ComboBox_AlreadyOpenCOM->currentIndex()));
}

} // namespace

class ConfigSimTest : public QObject {
    Q_OBJECT
private slots:
    void setParameterChangesTheReader();
    void valuesTheReaderRefusesFailWithoutStoppingTheOthers();
    void baudRateWriteThenSwitchReopensAtTheNewRate();
};

void ConfigSimTest::setParameterChangesTheReader() {
    vq::test::SimProcess sim;
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 1);

    readerParameter(w).ComboBox_PowerDbm->setCurrentIndex(10);
    readerParameter(w).RadioButton_band5->setChecked(true); // EU band
    readerParameter(w).ComboBox_dminfre->setCurrentIndex(2);
    readerParameter(w).ComboBox_dmaxfre->setCurrentIndex(9);
    readerParameter(w).ComboBox_scantime->setCurrentIndex(7); // 10*100ms
    action(w, "Action_SetReaderInformation")->trigger();

    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(w.StatusText(0), kAllWritten);
    QVERIFY(w.isEnabled());

    // A fresh connection reads what the reader now holds, not what the window kept.
    action(w, "Action_CloseCOM")->trigger();
    QVERIFY(readerParameter(w).RadioButton_band1->isChecked());
    QCOMPARE(readerParameter(w).Edit_powerdBm->text(), QString());
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(w.operation().fLastResult, 0);
    QCOMPARE(readerParameter(w).Edit_powerdBm->text(), QStringLiteral("10"));
    QCOMPARE(readerParameter(w).ComboBox_PowerDbm->currentIndex(), 10);
    QVERIFY(readerParameter(w).RadioButton_band5->isChecked());
    QCOMPARE(readerParameter(w).Edit_dminfre->text(), QStringLiteral("865.5MHz"));
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), QStringLiteral("866.9MHz"));
    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), 2);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), 9);
    QCOMPARE(readerParameter(w).Edit_scantime->text(), QStringLiteral("10*100ms"));
    QCOMPARE(readerParameter(w).ComboBox_scantime->currentIndex(), 7);

    // "Default Parameter" brings the shipped values back.
    action(w, "Action_SetReaderInformation_0")->trigger();
    QCOMPARE(h.boxes.texts(), QStringList{});
    QVERIFY(w.StatusText(0).startsWith(QStringLiteral("09:15:02 Recovery Address Successfully")));
    QCOMPARE(readerParameter(w).Edit_powerdBm->text(), QStringLiteral("13"));
    QVERIFY(readerParameter(w).RadioButton_band1->isChecked());
    QCOMPARE(readerParameter(w).Edit_dminfre->text(), QStringLiteral("902.6MHz"));
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), QStringLiteral("927.4MHz"));
    QCOMPARE(readerParameter(w).Edit_scantime->text(), QStringLiteral("30*100ms"));
}

void ConfigSimTest::valuesTheReaderRefusesFailWithoutStoppingTheOthers() {
    vq::test::SimProcess sim;
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 1);

    // The broadcast address and channel 63 (a list without a selection) name nothing a reader
    // holds: both writes fail with "Parameter Error", the other three go through.
    named<QLineEdit>(w, "Edit_NewComAdr")->setText(QStringLiteral("FF"));
    readerParameter(w).ComboBox_dmaxfre->setCurrentIndex(-1);
    readerParameter(w).ComboBox_PowerDbm->setCurrentIndex(10);
    action(w, "Action_SetReaderInformation")->trigger();

    QCOMPARE(w.StatusText(0), QStringLiteral("09:15:02 Write Address Fail,Power Success,"
                                             "Frequency Fail,Baud Rate Success,"
                                             "InventoryScanTime Success"));
    QCOMPARE(h.boxes.texts(),
             QStringList{QStringLiteral(" Write Address Fail Command Response=0xFF(Parameter Error)"
                                        "\r\n Write Frequency Fail Command Response=0xFF"
                                        "(Parameter Error)")});
    QVERIFY(w.isEnabled());
    QCOMPARE(readerParameter(w).Edit_powerdBm->text(), QStringLiteral("10"));
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), QStringLiteral("927.4MHz"));
}

void ConfigSimTest::baudRateWriteThenSwitchReopensAtTheNewRate() {
    vq::test::SimProcess sim;
    SimWindow h;
    TfrmUHFReaderdemomain& w = h.w();
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 1);

    named<QComboBox>(w, "ComboBox_baud")->setCurrentIndex(4); // 115200bps
    action(w, "Action_SetReaderInformation")->trigger();
    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(w.StatusText(0), kAllWritten);
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t{6});

    closeUpOnSelected(w);
    QCOMPARE(h.boxes.texts(), QStringList{});
    QCOMPARE(w.operation().fLastResult, 0);
    QCOMPARE(w.StatusText(0), QStringLiteral("09:15:02\"GetReaderInformation\"successfully"));
    QCOMPARE(readerParameter(w).Edit_Version->text(), QStringLiteral("03.01"));
    QCOMPARE(w.PortHandle(), sim.com());

    // The reader now listens at 115200 bit/s only: the default search at 57600 finds nothing.
    action(w, "Action_CloseCOM")->trigger();
    action(w, "Action_OpenCOM")->trigger();
    QCOMPARE(h.boxes.texts(), QStringList{"Serial Communication Error"});
    QCOMPARE(portControls(w).ComboBox_AlreadyOpenCOM->count(), 0);
}

QTEST_MAIN(ConfigSimTest)
#include "test_config_sim.moc"
