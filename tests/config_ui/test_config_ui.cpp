// Reader information, frequency selection and parameter writing, against the recording fake of
// the driver: exact driver arguments, the fields and lists the window shows, status line and
// message boxes, and the window given back after every write.
#include "config/fUHFProgress.h"
#include "config/reader_parameter_page.h"
#include "tests/ports/fake_reader.h"
#include "tests/ui/window_harness.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <stdexcept>
#include <string>
#include <vector>

// The controls of the pages this file tests.
namespace {
// Goes through the page object on each call, so a test always gets the controls of the window it
// passes in.
const vq::config::ReaderParameterControls& readerParameter(TfrmUHFReaderdemomain& w) {
    return page<vq::config::ReaderParameterPage>(w).controls();
}
} // namespace

using fake_reader::Info;
using Names = std::vector<std::string>;

namespace {

// The order is part of the contract: tests compare it with the recorded calls and pair it by index
// with scripted results. The address comes first because the later writes depend on its outcome.
const Names kWrites = {"WriteComAdr", "SetPowerDbm", "Writedfre", "Writebaud", "WriteScanTime"};

// Returns the first checked button, or null when no band is checked.
QRadioButton* selectedBand(TfrmUHFReaderdemomain& w) {
    for (QRadioButton* b :
         {readerParameter(w).RadioButton_band1, readerParameter(w).RadioButton_band2,
          readerParameter(w).RadioButton_band3, readerParameter(w).RadioButton_band4,
          readerParameter(w).RadioButton_band5})
        if (b->isChecked())
            return b;
    return nullptr;
}

// The operator picks an item of a frequency list.
void pick(QComboBox* list, int index) {
    // Setting the index from code does not emit activated in Qt, so the signal is sent by hand
    // after the list already holds the new item. programSelectionRunsNoRule relies on the same
    // difference.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

// Each test slot triggers window actions and then compares the controls, the status line, the
// message boxes and the recorded driver calls. A slot ending in _data supplies rows, and the slot
// of the same name runs once per row.
class ConfigTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so no row sees a window
    // changed by another.
    void init() {
        h = std::make_unique<WindowHarness>();
        // Port 3 is the handle that defaultParameterWritesTheFixedSet later expects in the driver
        // calls.
        arrangeConnection(h->w()).madeCurrent(3);
    }
    // Runs after each row, also after a failed one, so the window is gone before init builds the
    // next.
    void cleanup() { h.reset(); }

    void readerFrequencies_data();
    void readerFrequencies();
    void readerFields_data();
    void readerFields();
    void failedQueryShowsWhatTheDriverLeft();
    void unknownBandCodeKeepsThePreviousFrequencies();
    void singleFrequencyBoxIsOnlyEverUnticked_data();
    void singleFrequencyBoxIsOnlyEverUnticked();
    void queryPassesAddressAndPort();
    void buttonsFollowTheConnection();

    void frequencySelectionRule_data();
    void frequencySelectionRule();
    void programSelectionRunsNoRule();

    void defaultParameterWritesTheFixedSet();
    void setParameterWritesTheControls_data();
    void setParameterWritesTheControls();
    void writeResults_data();
    void writeResults();
    void progressWindowDuringTheWrites();
    void windowComesBackAfterAFailure_data();
    void windowComesBackAfterAFailure();

private:
    std::unique_ptr<WindowHarness> h;
};

void ConfigTest::readerFrequencies_data() {
    // Rows stream their values in the order of these columns, while QFETCH looks them up by name
    // and type. A new column therefore needs a value at the same place in each row.
    QTest::addColumn<int>("minByte");
    QTest::addColumn<int>("maxByte");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<int>("minIndex");
    // An index of -1 means no selection. In the last row 0x54 has band bits 01 and channel 20,
    // past the 15 items of that band, but its frequency is still computed: 865.1 + 20 * 0.2 =
    // 869.1.
    QTest::addColumn<int>("maxIndex");
    QTest::newRow("User band 5 to 62") << 0x05 << 0x3E << "RadioButton_band1"
                                       << "904.6MHz"
                                       << "927.4MHz" << 5 << 62;
    // 0x43 splits into top bits 01, which give band code 1, and channel 3; 0x13 is channel 19 with
    // no band bits.
    QTest::newRow("Chinese band2") << 0x43 << 0x13 << "RadioButton_band2"
                                   << "920.875MHz"
                                   << "924.875MHz" << 3 << 19;
    QTest::newRow("US band") << 0x80 << 0x31 << "RadioButton_band3"
                             << "902.75MHz"
                             << "927.25MHz" << 0 << 49;
    QTest::newRow("Korean band") << 0xC1 << 0x1E << "RadioButton_band4"
                                 << "917.3MHz"
                                 << "923.1MHz" << 1 << 30;
    // The band bits sit in the maximum byte here: 0x4E has top bits 01, which count four times and
    // give code 4, and channel 14.
    QTest::newRow("EU band") << 0x00 << 0x4E << "RadioButton_band5"
                             << "865.1MHz"
                             << "867.9MHz" << 0 << 14;
    // The reader may name a channel past the band's list: shown, but not selectable.
    QTest::newRow("channel beyond the list") << 0x00 << 0x54 << "RadioButton_band5"
                                             << "865.1MHz"
                                             << "869.1MHz" << 0 << -1;
}

void ConfigTest::readerFrequencies() {
    QFETCH(int, minByte);
    QFETCH(int, maxByte);
    QFETCH(QString, band);
    QFETCH(QString, minText);
    QFETCH(QString, maxText);
    QFETCH(int, minIndex);
    QFETCH(int, maxIndex);
    TfrmUHFReaderdemomain& w = h->w();
    // The fields not named keep the defaults of Info, so a row varies the frequency bytes alone.
    fake_reader::scriptInfo(
        Info{.maxByte = std::uint8_t(maxByte), .minByte = std::uint8_t(minByte)});
    action(w, "Action_GetReaderInformation")->trigger();

    QCOMPARE(selectedBand(w)->objectName(), band);
    QCOMPARE(readerParameter(w).Edit_dminfre->text(), minText);
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), maxText);
    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), minIndex);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), maxIndex);
    const auto& state = page<vq::config::ReaderParameterPage>(w).operation();
    // Cutting the three letters of "MHz" leaves the number, so "904.6MHz" must match a stored
    // 904.6. QCOMPARE compares doubles with a small relative tolerance, so rounding does not
    // matter.
    QCOMPARE(state.fMinFreqMHz, minText.chopped(3).toDouble());
    QCOMPARE(state.fMaxFreqMHz, maxText.chopped(3).toDouble());
}

void ConfigTest::readerFields_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("protocols");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("scanTime");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<bool>("ticked");
    // The two index columns are list positions and not the reader's values: scan time 30 sits at
    // 30 - 3 = 27.
    QTest::addColumn<int>("powerIndex");
    QTest::addColumn<int>("scanIndex");
    QTest::newRow("shipped reader") << 3 << 1 << 8 << 0x03 << 13 << 30 << "03.01"
                                    << "Quorvane" << true << 13 << 27;
    // Power 20 is shown as it is, but the list ends at 13 and so selects its last item.
    QTest::newRow("version 1.12, power above the list")
        << 1 << 12 << 8 << 0x02 << 20 << 30 << "01.12"
        << "Quorvane" << true << 13 << 27;
    QTest::newRow("three-digit version part") << 100 << 5 << 8 << 0x02 << 0 << 3 << "100.05"
                                              << "Quorvane" << true << 0 << 0;
    // Bit 0 alone ticks neither protocol box, type 7 has no text, and 255 - 3 = 252 is the highest
    // scan-time item a one-byte value can reach.
    QTest::newRow("protocol bit 0 only, unnamed type")
        << 3 << 1 << 7 << 0x01 << 13 << 255 << "03.01"
        << "" << false << 13 << 252;
    // The scan-time list starts at 3, so 2 selects nothing although the text field still shows it.
    QTest::newRow("scan time below the list") << 3 << 1 << 8 << 0x03 << 5 << 2 << "03.01"
                                              << "Quorvane" << true << 5 << -1;
}

void ConfigTest::readerFields() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, type);
    QFETCH(int, protocols);
    QFETCH(int, power);
    QFETCH(int, scanTime);
    QFETCH(QString, version);
    QFETCH(QString, typeText);
    QFETCH(bool, ticked);
    QFETCH(int, powerIndex);
    QFETCH(int, scanIndex);
    TfrmUHFReaderdemomain& w = h->w();
    // Leftover text makes sure that an empty type comes from the query clearing the field and not
    // from a field that was empty anyway.
    named<QLineEdit>(w, "Edit_Type")->setText(QStringLiteral("stale"));
    fake_reader::scriptInfo(Info{.major = std::uint8_t(major),
                                 .minor = std::uint8_t(minor),
                                 .type = std::uint8_t(type),
                                 .protocols = std::uint8_t(protocols),
                                 .power = std::uint8_t(power),
                                 .scanTime = std::uint8_t(scanTime)});
    action(w, "Action_GetReaderInformation")->trigger();

    QCOMPARE(readerParameter(w).Edit_Version->text(), version);
    QCOMPARE(named<QLineEdit>(w, "Edit_Type")->text(), typeText);
    // Both boxes follow one flag, so they are compared with the same expected value.
    QCOMPARE(readerParameter(w).ISO180006B->isChecked(), ticked);
    QCOMPARE(readerParameter(w).EPCC1G2->isChecked(), ticked);
    QCOMPARE(readerParameter(w).Edit_powerdBm->text(), QString::number(power));
    QCOMPARE(readerParameter(w).ComboBox_PowerDbm->currentIndex(), powerIndex);
    QCOMPARE(readerParameter(w).Edit_scantime->text(), QStringLiteral("%1*100ms").arg(scanTime));
    QCOMPARE(readerParameter(w).ComboBox_scantime->currentIndex(), scanIndex);
}

void ConfigTest::failedQueryShowsWhatTheDriverLeft() {
    TfrmUHFReaderdemomain& w = h->w();
    // The controls start away from the zero state, so the checks below can tell that a failed
    // query overwrites them.
    readerParameter(w).RadioButton_band5->setChecked(true);
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(true);
    readerParameter(w).ISO180006B->setChecked(true);
    named<QLineEdit>(w, "Edit_Type")->setText(QStringLiteral("stale"));
    vq::fake::script("GetReaderInformation", 0x30); // writes no out-value
    action(w, "Action_GetReaderInformation")->trigger();

    QCOMPARE(w.operation().fLastResult, 0x30);
    QCOMPARE(readerParameter(w).Edit_Version->text(), QStringLiteral("00.00"));
    QCOMPARE(readerParameter(w).Edit_scantime->text(), QStringLiteral("0*100ms"));
    // Scan time 0 lies below the first item, while power 0 is an item, so one list loses its
    // selection and the other goes to index 0.
    QCOMPARE(readerParameter(w).ComboBox_scantime->currentIndex(), -1);
    QCOMPARE(readerParameter(w).Edit_powerdBm->text(), QStringLiteral("0"));
    QCOMPARE(readerParameter(w).ComboBox_PowerDbm->currentIndex(), 0);
    // Zeroed frequency bytes decode to band code 0, which moves the choice from the EU band set
    // above to the first band.
    QVERIFY(readerParameter(w).RadioButton_band1->isChecked());
    QCOMPARE(readerParameter(w).Edit_dminfre->text(), QStringLiteral("902.6MHz"));
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), QStringLiteral("902.6MHz"));
    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), 0);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), 0);
    QCOMPARE(named<QLineEdit>(w, "Edit_Type")->text(), QString());
    QVERIFY(!readerParameter(w).ISO180006B->isChecked() &&
            !readerParameter(w).EPCC1G2->isChecked());
    // Both channels are 0 here, so a difference between the channels cannot be the cause.
    QVERIFY(!named<QCheckBox>(w, "CheckBox_SameFre")->isChecked()); // by the band change
    QCOMPARE(w.StatusText(0), QStringLiteral("09:15:02Command Response=0x30(Communication error)"));
    // A failed query is reported in the status line and opens no message box.
    QVERIFY(h->boxes.boxes().empty());
}

void ConfigTest::unknownBandCodeKeepsThePreviousFrequencies() {
    TfrmUHFReaderdemomain& w = h->w();
    const Info unknownBand{.maxByte = 0x45, .minByte = 0x42}; // code 5, channels 2 and 5
    // The same undefined band is queried twice, before and after a valid one, to show that the
    // kept frequencies come from the last known band.
    fake_reader::scriptInfo(unknownBand);
    action(w, "Action_GetReaderInformation")->trigger();
    QCOMPARE(readerParameter(w).Edit_dminfre->text(), QStringLiteral("0MHz")); // no query before
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), QStringLiteral("0MHz"));

    fake_reader::scriptInfo(Info{.maxByte = 0x4E, .minByte = 0x00}); // EU band 0..14
    action(w, "Action_GetReaderInformation")->trigger();
    fake_reader::scriptInfo(unknownBand);
    action(w, "Action_GetReaderInformation")->trigger();

    // The undefined code leaves the band choice alone, so the lists still hold the EU channels.
    QVERIFY(readerParameter(w).RadioButton_band5->isChecked());
    QCOMPARE(readerParameter(w).Edit_dminfre->text(), QStringLiteral("865.1MHz"));
    QCOMPARE(readerParameter(w).Edit_dmaxfre->text(), QStringLiteral("867.9MHz"));
    // The selections still follow the channel bits.
    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), 2);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), 5);
}

void ConfigTest::singleFrequencyBoxIsOnlyEverUnticked_data() {
    QTest::addColumn<int>("minByte");
    QTest::addColumn<int>("maxByte");
    QTest::addColumn<bool>("tickedAfter");
    // Both bytes decode to band 0, channel 7, so neither the band nor a difference in channels
    // gives a reason to untick.
    QTest::newRow("same channel, same band") << 0x07 << 0x07 << true;
    // The channel is 3 in both bytes, but the bits 01 at the top of 0x43 make the band 4, and the
    // change of band is what unticks the box.
    QTest::newRow("same channel, band changes") << 0x03 << 0x43 << false;
    QTest::newRow("different channels") << 0x03 << 0x07 << false;
}

void ConfigTest::singleFrequencyBoxIsOnlyEverUnticked() {
    QFETCH(int, minByte);
    QFETCH(int, maxByte);
    QFETCH(bool, tickedAfter);
    TfrmUHFReaderdemomain& w = h->w();
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(true);
    fake_reader::scriptInfo(
        Info{.maxByte = std::uint8_t(maxByte), .minByte = std::uint8_t(minByte)});
    action(w, "Action_GetReaderInformation")->trigger();
    // The box may stay ticked only where the band and the two channels give no reason to clear it.
    QCOMPARE(named<QCheckBox>(w, "CheckBox_SameFre")->isChecked(), tickedAfter);

    // Equal frequencies never tick it.
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(false);
    fake_reader::scriptInfo(Info{.maxByte = 0x07, .minByte = 0x07});
    action(w, "Action_GetReaderInformation")->trigger();
    QVERIFY(!named<QCheckBox>(w, "CheckBox_SameFre")->isChecked());
}

void ConfigTest::queryPassesAddressAndPort() {
    TfrmUHFReaderdemomain& w = h->w();
    arrange(w).fReaderAddr = 0x0A;
    // Replaces the port 3 set by init, so a handle of 7 in the call cannot be a leftover.
    arrangeConnection(w).madeCurrent(7);
    // The reader answers with an address other than the 0x0A it was asked at, so the test can tell
    // the adopted address from the sent one.
    fake_reader::scriptInfo(Info{.address = 0x0B});
    action(w, "Action_GetReaderInformation")->trigger();

    const auto call = vq::fake::calls("GetReaderInformation").at(0);
    QCOMPARE(call.arg("comAdr"), 0x0A);
    QCOMPARE(call.arg("frmHandle"), 7);
    // A successful query makes the answered address current and copies it to both address fields
    // in two-digit hex.
    QCOMPARE(w.operation().fReaderAddr, std::uint8_t{0x0B});
    QCOMPARE(named<QLineEdit>(w, "Edit_ComAdr")->text(), QStringLiteral("0B"));
    QCOMPARE(named<QLineEdit>(w, "Edit_NewComAdr")->text(), QStringLiteral("0B"));
    QCOMPARE(w.StatusText(0), QStringLiteral("09:15:02\"GetReaderInformation\"successfully"));
}

void ConfigTest::buttonsFollowTheConnection() {
    TfrmUHFReaderdemomain& w = h->w();
    const QList<QPushButton*> buttons = {readerParameter(w).Button3, readerParameter(w).Button5,
                                         readerParameter(w).Button1};
    // The buttons are judged on the command page of a shown window, so both are set up before the
    // first update pass.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_CMD);
    // Running the update pass directly keeps the checks from depending on when the event loop
    // becomes idle.
    shell(w).ActionList1->runIdleUpdates();
    // The buttons are off although init made port 3 current. They come on after the open action
    // below, so the arranged handle alone does not enable them.
    for (QPushButton* b : buttons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));

    fake_reader::scriptAutoOpen(3);
    action(w, "Action_OpenCOM")->trigger();
    shell(w).ActionList1->runIdleUpdates();
    for (QPushButton* b : buttons)
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));

    action(w, "Action_CloseCOM")->trigger(); // back on "Read Tags": the rule waits for the page
    // The page has to be selected again after closing, otherwise the update pass would leave the
    // buttons as they were.
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_CMD);
    shell(w).ActionList1->runIdleUpdates();
    for (QPushButton* b : buttons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
}

void ConfigTest::frequencySelectionRule_data() {
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("minBefore");
    QTest::addColumn<int>("maxBefore");
    QTest::addColumn<int>("listTag"); // 0 lowest, 1 highest
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("minAfter");
    QTest::addColumn<int>("maxAfter");
    QTest::addColumn<bool>("told");
    // The pick first makes the pair 10 and 5. The list just changed is pulled back to the other
    // one, giving 5 and 5, and the operator is told.
    QTest::newRow("lowest picked above highest") << false << 0 << 5 << 0 << 10 << 5 << 5 << true;
    // The mirror case: 2 picked as the highest under a lowest of 3 is raised to 3, and the lowest
    // stays.
    QTest::newRow("highest picked below lowest") << false << 3 << 8 << 1 << 2 << 3 << 3 << true;
    // Equal channels are a valid range, so picking 8 against 8 corrects nothing and shows no
    // message.
    QTest::newRow("same channel accepted") << false << 3 << 8 << 0 << 8 << 8 << 8 << false;
    QTest::newRow("ordinary pick") << false << 0 << 62 << 1 << 40 << 0 << 40 << false;
    // In single mode the other list takes over the picked index, so there is no order to break and
    // no message.
    QTest::newRow("single: highest follows") << true << 3 << 3 << 0 << 4 << 4 << 4 << false;
    QTest::newRow("single: lowest follows") << true << 3 << 3 << 1 << 20 << 20 << 20 << false;
}

void ConfigTest::frequencySelectionRule() {
    QFETCH(bool, single);
    QFETCH(int, minBefore);
    QFETCH(int, maxBefore);
    QFETCH(int, listTag);
    QFETCH(int, picked);
    QFETCH(int, minAfter);
    QFETCH(int, maxAfter);
    QFETCH(bool, told);
    TfrmUHFReaderdemomain& w = h->w();
    readerParameter(w).ComboBox_dminfre->setCurrentIndex(minBefore);
    readerParameter(w).ComboBox_dmaxfre->setCurrentIndex(maxBefore);
    // Ticking the box copies the lowest index to the highest list. The single rows start with 3 in
    // both lists, so the tick does not disturb the starting state.
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(single);
    // -2 cannot be a list index, where even no selection is -1, so a box that did not appear would
    // be noticed in the later comparison.
    QPair<int, int> whenTold{-2, -2};
    // Runs while the message is being shown and captures what the lists hold at that moment, not
    // after the handler has finished.
    h->boxes.onShow = [&](const vq::widgets::BoxRequest&) {
        whenTold = {readerParameter(w).ComboBox_dminfre->currentIndex(),
                    readerParameter(w).ComboBox_dmaxfre->currentIndex()};
    };
    pick(listTag == 0 ? readerParameter(w).ComboBox_dminfre : readerParameter(w).ComboBox_dmaxfre,
         picked);

    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), minAfter);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), maxAfter);
    if (told) {
        QCOMPARE(h->boxes.texts(),
                 QStringList{"Min.Frequency is equal or lesser than Max.Frequency"});
        QCOMPARE(h->boxes.boxes().at(0).title, QStringLiteral("Error Information"));
        QCOMPARE(h->boxes.boxes().at(0).icon, vq::widgets::BoxIcon::Information);
        // The operator must see the repaired range behind the message, so the lists have to change
        // before the box opens.
        QCOMPARE(whenTold, (QPair<int, int>{minAfter, maxAfter})); // corrected first
    } else {
        QVERIFY(h->boxes.boxes().empty());
    }
}

void ConfigTest::programSelectionRunsNoRule() {
    TfrmUHFReaderdemomain& w = h->w();
    readerParameter(w).ComboBox_dminfre->setCurrentIndex(10);
    // Setting both lists from code leaves 10 above 5 without correction or message, because the
    // rule reacts to the operator's pick and not to a change of index.
    readerParameter(w).ComboBox_dmaxfre->setCurrentIndex(5);
    QVERIFY(h->boxes.boxes().empty());
    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), 10);

    // Ticking the single-frequency box moves the highest list; unticking changes nothing.
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(true);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), 10);
    // A change from code separates the lists while the box is ticked, so that unticking has two
    // different values, 10 and 30, to leave alone.
    readerParameter(w).ComboBox_dmaxfre->setCurrentIndex(30);
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(false);
    QCOMPARE(readerParameter(w).ComboBox_dminfre->currentIndex(), 10);
    QCOMPARE(readerParameter(w).ComboBox_dmaxfre->currentIndex(), 30);
}

void ConfigTest::defaultParameterWritesTheFixedSet() {
    TfrmUHFReaderdemomain& w = h->w();
    arrange(w).fReaderAddr = 0x21;
    // Baud, band and address are set to values other than the defaults, so a write that took its
    // data from the controls would show up in the arguments.
    named<QComboBox>(w, "ComboBox_baud")->setCurrentIndex(0);
    readerParameter(w).RadioButton_band3->setChecked(true);
    // This text is not a hex number and would raise an error if the handler parsed it, as the Set
    // action does.
    named<QLineEdit>(w, "Edit_NewComAdr")->setText(QStringLiteral("not read"));
    action(w, "Action_SetReaderInformation_0")->trigger();

    // Five writes are followed by one query, which brings the fields back in line with what the
    // reader now holds.
    Names expected = kWrites;
    expected.push_back("GetReaderInformation");
    QCOMPARE(vq::fake::callNames(), expected);
    const auto& c = vq::fake::calls();
    // The address write itself still goes to the old address 0x21 and carries the new address 0 as
    // its argument.
    QCOMPARE(c[0].arg("comAdr"), 0x21);
    QCOMPARE(c[0].arg("newAdr"), 0x00);
    QCOMPARE(c[1].arg("powerDbm"), 13);
    QCOMPARE(c[2].arg("dmaxfre"), 0x3E);
    QCOMPARE(c[2].arg("dminfre"), 0x00);
    QCOMPARE(c[3].arg("baud"), 5);
    QCOMPARE(c[4].arg("scanTime"), 30);
    for (std::size_t i = 0; i < 5; ++i) {
        QCOMPARE(c[i].arg("frmHandle"), 3);
        // After the successful address write, the other four calls must already use address 0.
        if (i > 0)
            QCOMPARE(c[i].arg("comAdr"), 0x00); // the new address
    }
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t{5});
    // The list stood at its first item, so the handler itself must have moved it to the entry for
    // code 5.
    QCOMPARE(named<QComboBox>(w, "ComboBox_baud")->currentText(), QStringLiteral("57600bps"));
    QCOMPARE(w.StatusText(0), QStringLiteral("09:15:02 Recovery Address Successfully,Power Success,"
                                             "Frequency Success,Baud Rate Success,"
                                             "InventoryScanTime Success"));
    QVERIFY(h->boxes.boxes().empty());
    QVERIFY(w.isEnabled());
    QVERIFY(!readerParameter(w).frmUHFProgress->isVisible());
}

void ConfigTest::setParameterWritesTheControls_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("minIndex");
    QTest::addColumn<int>("maxIndex");
    QTest::addColumn<int>("minByte");
    QTest::addColumn<int>("maxByte");
    // Band code 2 puts 0x80 into the minimum byte: 0x80 + 4 = 0x84, and channel 40 alone is 0x28.
    QTest::newRow("US band 4 to 40") << "RadioButton_band3" << 4 << 40 << 0x84 << 0x28;
    // Band code 4 is 0100 in binary: its upper half 01 goes to the maximum byte, 0x40 + 9 = 0x49,
    // and the lower half 00 leaves the minimum at 0x02.
    QTest::newRow("EU band 2 to 9") << "RadioButton_band5" << 2 << 9 << 0x02 << 0x49;
    QTest::newRow("Korean band 1 to 30") << "RadioButton_band4" << 1 << 30 << 0xC1 << 0x1E;
    QTest::newRow("Chinese band2 0 to 19") << "RadioButton_band2" << 0 << 19 << 0x40 << 0x13;
    // A list without a selection gives channel 63.
    QTest::newRow("lowest list unselected") << "RadioButton_band1" << -1 << 62 << 0x3F << 0x3E;
}

void ConfigTest::setParameterWritesTheControls() {
    QFETCH(QString, band);
    QFETCH(int, minIndex);
    QFETCH(int, maxIndex);
    QFETCH(int, minByte);
    QFETCH(int, maxByte);
    TfrmUHFReaderdemomain& w = h->w();
    readerParameter(w).RadioButton_band5->setChecked(
        true); // so that band1 below is a change as well
    // The band is chosen before the indices because the lists hold the channels of the band. Index
    // 40, for example, does not exist among the 15 EU items.
    w.findChild<QRadioButton*>(band)->setChecked(true);
    readerParameter(w).ComboBox_dminfre->setCurrentIndex(minIndex);
    readerParameter(w).ComboBox_dmaxfre->setCurrentIndex(maxIndex);
    named<QLineEdit>(w, "Edit_NewComAdr")->setText(QStringLiteral("0A"));
    readerParameter(w).ComboBox_PowerDbm->setCurrentIndex(7);
    named<QComboBox>(w, "ComboBox_baud")->setCurrentIndex(4); // 115200bps
    readerParameter(w).ComboBox_scantime->setCurrentIndex(7); // 10*100ms
    vq::fake::script("Writebaud", 0x30);                      // the code is kept all the same
    action(w, "Action_SetReaderInformation")->trigger();

    const auto& c = vq::fake::calls();
    QCOMPARE(c.at(0).arg("newAdr"), 0x0A);
    QCOMPARE(c.at(1).arg("powerDbm"), 7);
    QCOMPARE(c.at(2).arg("dminfre"), minByte);
    QCOMPARE(c.at(2).arg("dmaxfre"), maxByte);
    // Index 4 is sent as code 6 because the list skips codes 3 and 4.
    QCOMPARE(c.at(3).arg("baud"), 6);
    // Item 7 of a list that starts at 3 stands for 10.
    QCOMPARE(c.at(4).arg("scanTime"), 10);
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t{6});
    QVERIFY(w.StatusText(0).startsWith(QStringLiteral("09:15:02 Write Address Successfully")));
}

void ConfigTest::writeResults_data() {
    // The five results are matched by position with kWrites, so a row must give them in that
    // order.
    QTest::addColumn<QList<int>>("results"); // address, power, frequency, baud, scan time
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("details"); // empty: no box
    // The address expected in the four later writes and in the query: 0x0A if the address write
    // took effect, otherwise the old 0x00.
    QTest::addColumn<int>("laterAddress");
    QTest::newRow("all done")
        << QList<int>{0, 0, 0, 0, 0}
        << " Write Address Successfully,Power Success,Frequency Success,Baud Rate Success,"
           "InventoryScanTime Success"
        << "" << 0x0A;
    // 19 is reported as a failure, yet the reader already listens at the new address, so the later
    // calls must go to 0x0A.
    QTest::newRow("address saved but not kept")
        << QList<int>{19, 0, 0, 0, 0}
        << " Write Address Fail,Power Success,Frequency Success,Baud Rate Success,"
           "InventoryScanTime Success"
        << " Write Address Fail Command Response=0x13(Parameter Save Fail,Can Use Before Power)"
        << 0x0A;
    QTest::newRow("address refused")
        << QList<int>{0xFF, 0, 0, 0, 0}
        << " Write Address Fail,Power Success,Frequency Success,Baud Rate Success,"
           "InventoryScanTime Success"
        << " Write Address Fail Command Response=0xFF(Parameter Error)" << 0x00;
    // Result 238 shows in the status line but adds no detail, so no box opens.
    QTest::newRow("power answered with a command error")
        << QList<int>{0, 238, 0, 0, 0}
        << " Write Address Successfully,Power Response Command Error,Frequency Success,"
           "Baud Rate Success,InventoryScanTime Success"
        << "" << 0x0A;
    // The leading line break stays even though this is the only line, and a code without a text
    // gives empty brackets.
    QTest::newRow("scan time fails after a good address")
        << QList<int>{0, 0, 0, 0, 0x06}
        << " Write Address Successfully,Power Success,Frequency Success,Baud Rate Success,"
           "InventoryScanTime Fail"
        << "\r\n Write InventoryScanTime Fail Command Response=0x06()" << 0x0A;
    QTest::newRow("all fail")
        << QList<int>{0x30, 0x30, 0x31, 0x33, 0xFE}
        << " Write Address Fail,Power Fail,Frequency Fail,Baud Rate Fail,InventoryScanTime Fail"
        << " Write Address Fail Command Response=0x30(Communication error)\r\n"
           " Write Power Fail Command Response=0x30(Communication error)\r\n"
           " Write Frequency Fail Command Response=0x31(CRC checksummat error)\r\n"
           " Write Baud Rate Fail Command Response=0x33(Communication busy)\r\n"
           " Write InventoryScanTime Fail Command Response=0xFE(Illegal command)"
        << 0x00;
}

void ConfigTest::writeResults() {
    QFETCH(QList<int>, results);
    QFETCH(QString, summary);
    QFETCH(QString, details);
    QFETCH(int, laterAddress);
    TfrmUHFReaderdemomain& w = h->w();
    // The old address differs from the 0x0A entered below, so the logged address tells which of
    // the two a call used.
    arrange(w).fReaderAddr = 0x00;
    named<QLineEdit>(w, "Edit_NewComAdr")->setText(QStringLiteral("0A"));
    for (std::size_t i = 0; i < kWrites.size(); ++i)
        vq::fake::script(kWrites[i], results[int(i)]);
    bool givenBackBeforeTheBox = false;
    // The box is modal for the operator, so the window must be enabled and the progress window
    // hidden before it opens. The check therefore runs at the moment of showing.
    h->boxes.onShow = [&](const vq::widgets::BoxRequest&) {
        givenBackBeforeTheBox = w.isEnabled() && !readerParameter(w).frmUHFProgress->isVisible();
    };
    action(w, "Action_SetReaderInformation")->trigger();

    QCOMPARE(w.StatusText(0), "09:15:02" + summary);
    if (details.isEmpty()) {
        QVERIFY(h->boxes.boxes().empty());
    } else {
        QCOMPARE(h->boxes.texts(), QStringList{details});
        QCOMPARE(h->boxes.boxes().at(0).title, QStringLiteral("Information"));
        QVERIFY(givenBackBeforeTheBox);
    }
    // Starts at 1 because the address write itself is sent to the old address whatever its result.
    for (std::size_t i = 1; i < kWrites.size(); ++i)
        QCOMPARE(vq::fake::calls(kWrites[i]).at(0).arg("comAdr"), laterAddress);
    // The query at the end must also follow the reader, or it would ask an address where nobody
    // listens.
    QCOMPARE(vq::fake::calls("GetReaderInformation").at(0).arg("comAdr"), laterAddress);
}

void ConfigTest::progressWindowDuringTheWrites() {
    TfrmUHFReaderdemomain& w = h->w();
    struct Seen {
        bool windowEnabled;
        bool progressVisible;
        int bar;
    };
    std::vector<Seen> seen;
    // Called from inside each faked driver call, which lets the test see the window in the middle
    // of the handler.
    const auto look = [&] {
        seen.push_back({w.isEnabled(), readerParameter(w).frmUHFProgress->isVisible(),
                        readerParameter(w).frmUHFProgress->ProgressBar1->value()});
    };
    for (const std::string& name : kWrites)
        vq::fake::script(name, vq::fake::Reply{0}.whileRunning(look));
    // The read-back gets a full information reply, so the handler can finish normally while it is
    // observed.
    vq::fake::script("GetReaderInformation", fake_reader::infoReply().whileRunning(look));
    action(w, "Action_SetReaderInformation_0")->trigger();

    // Five writes and the read-back make six looks; a different number would make the bar values
    // below meaningless.
    QCOMPARE(seen.size(), std::size_t{6});
    for (std::size_t i = 0; i < seen.size(); ++i) {
        QVERIFY(!seen[i].windowEnabled);
        QVERIFY(seen[i].progressVisible);
        // The bar advances by 20 before each call, so the first write already sees 20 and the
        // sixth call sees 120.
        QCOMPARE(seen[i].bar, 20 * int(i + 1)); // full at 120 for the read-back
    }
    QCOMPARE(readerParameter(w).frmUHFProgress->ProgressBar1->maximum(), 120);
    QCOMPARE(readerParameter(w).frmUHFProgress->pos(), QPoint(358, 389));
    QVERIFY(readerParameter(w).frmUHFProgress->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.isEnabled());
    QVERIFY(!readerParameter(w).frmUHFProgress->isVisible());
}

void ConfigTest::windowComesBackAfterAFailure_data() {
    QTest::addColumn<QString>("newAddress");
    QTest::addColumn<QString>("throwingCall"); // empty: none
    QTest::addColumn<QString>("report");
    // Counts the calls that were started, including the one that throws.
    QTest::addColumn<int>("writes"); // driver calls made before the failure ended the handler
    // The field's text is put behind a "$" to be read as hex, so an empty field is reported as
    // '$'. Parsing fails before the first write, hence 0 calls.
    QTest::newRow("empty address field") << ""
                                         << ""
                                         << "'$' is not a valid integer value" << 0;
    QTest::newRow("pasted address not hex") << "X1"
                                            << ""
                                            << "'$X1' is not a valid integer value" << 0;
    // The frequency write is the third call. Address and power have gone out by then, and the
    // exception keeps the baud rate, the scan time and the query from following.
    QTest::newRow("driver call throws") << "0A"
                                        << "Writedfre"
                                        << "port vanished" << 3;
}

void ConfigTest::windowComesBackAfterAFailure() {
    QFETCH(QString, newAddress);
    QFETCH(QString, throwingCall);
    QFETCH(QString, report);
    QFETCH(int, writes);
    TfrmUHFReaderdemomain& w = h->w();
    named<QLineEdit>(w, "Edit_NewComAdr")->setText(newAddress);
    // An empty name means that the bad address alone causes the failure, so no driver call is
    // scripted.
    if (!throwingCall.isEmpty())
        vq::fake::script(throwingCall.toStdString(), vq::fake::Reply{0}.whileRunning([] {
            throw std::runtime_error("port vanished");
        }));
    action(w, "Action_SetReaderInformation")->trigger();

    // The error text must appear in exactly one box, without a further report about the steps
    // already done.
    QCOMPARE(h->boxes.texts(), QStringList{report});
    QCOMPARE(vq::fake::calls().size(), std::size_t(writes));
    // The window is disabled during the writes, so an exception that skipped the restoring step
    // would leave the operator locked out.
    QVERIFY(w.isEnabled());
    QVERIFY(!readerParameter(w).frmUHFProgress->isVisible());

    // And the next write runs normally.
    h->boxes.clear();
    // Drops the calls counted so far; otherwise the three calls of the throwing row would add to
    // the six expected below.
    vq::fake::reset();
    // The default action does not read the address field, so it works even while the field still
    // holds the bad text.
    action(w, "Action_SetReaderInformation_0")->trigger();
    QCOMPARE(vq::fake::calls().size(), std::size_t{6});
    QVERIFY(h->boxes.boxes().empty());
    QVERIFY(w.isEnabled());
}

// Supplies main with a QApplication, which the widgets need before any of them is created.
QTEST_MAIN(ConfigTest)
#include "test_config_ui.moc"
