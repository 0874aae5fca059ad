// "Read Tags" in the window with the recording driver: the inventory loop with its tag list and
// six EPC lists, and the TID read loop with "Tags read" and "Last Tag Read:".
#include "inventory/read_tags_page.h"
#include "ports/ports_page.h"
#include "tag_access/tag_access_page.h"
#include "tests/ui/widget_texts.h"
#include "tests/ui/window_harness.h"
#include "widgets/save_file.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <stdexcept>

// The controls of the pages this file tests.
namespace {
const vq::inventory::ReadTagsControls& readTags(TfrmUHFReaderdemomain& w) {
    return page<vq::inventory::ReadTagsPage>(w).controls();
}
const vq::tag_access::TagAccessControls& tabSheet2(TfrmUHFReaderdemomain& w) {
    return page<vq::tag_access::TagAccessPage>(w).controls();
}
} // namespace

using vq::fake::Bytes;
using vq::fake::Reply;

namespace {

// The clock text that opens the status lines, which lets the tests compare whole lines.
const QString kTime = QStringLiteral("09:15:02");
constexpr int kHour = 3600 * 1000;

Bytes hexBytes(const QString& hex) {
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return Bytes(raw.begin(), raw.end());
}

// An inventory answer holding one record per EPC text, back to back.
Reply answer(std::int32_t result, const QStringList& epcs) {
    // Each record is a length byte followed by the EPC bytes: {"E200", "E201"} becomes 02 E2 00 02
    // E2 01, with totalLen 6 and cardNum 2.
    Bytes list;
    for (const QString& epc : epcs) {
        const Bytes bytes = hexBytes(epc);
        list.push_back(static_cast<std::uint8_t>(bytes.size()));
        list.insert(list.end(), bytes.begin(), bytes.end());
    }
    return Reply{result}
        .set("totalLen", static_cast<std::int64_t>(list.size()))
        .set("cardNum", epcs.size())
        .fill("epcList", list);
}

// 12 TID words whose bytes 7 to 10 are 12 34 56 78: the value 305419896.
Bytes tidWords() {
    // The text gives 12 bytes and the resize pads them with zeros to 24, which is 12 words of two
    // bytes. 0x12345678 is 305419896.
    Bytes tid = hexBytes(QStringLiteral("E2801160200012345678ABCD"));
    tid.resize(24, 0);
    return tid;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the table
// for the slot of the same name. The helpers below drive the two loops by hand, so a test decides
// when a tick happens and which driver reply it meets.
class ReadTagsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so no rows, flags or recorded calls carry over from
    // one to the next.
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void pressAndReleaseReadTags();
    void closeTestModeActionStopsLikeTheRelease();
    void answerResults_data();
    void answerResults();
    void listsFollowTheAnswers();
    void restartClearsAndRenumbers();
    void readCountProcedures_data();
    void readCountProcedures();
    void setSubItemIfChangedSparesUnchangedTexts();
    void releaseDuringTheInventoryLogsNothing();
    void failureInsideATickClearsTheBusyFlags();
    void tickClosesTheWindowAfterACloseRequest_data();
    void tickClosesTheWindowAfterACloseRequest();
    void readStartChecks_data();
    void readStartChecks();
    void failedReadStartStillStartsTheInventory();
    void readShowsTheTidValue_data();
    void readShowsTheTidValue();
    void readSendsTargetBankAndMask();
    void emptyMaskFieldSendsNothing();
    void tagErrorGoesToTheStatusLine();
    void readFailureGoesToTheStatusLine();
    void releasingReadSaysOver();
    void releaseDuringTheReadSaysOver();
    void refusedBeforeSending();
    void conversionFailureIsReportedOnce();
    void leavingThePageStopsBothLoops();
    void tagListMenuHandsTheListOn();
    void tagListMenuOnAnEmptyListOffersNothing();
    void tagsReadSaveAsText();

private:
    TfrmUHFReaderdemomain& w() { return h->w(); }
    // Presses "Read Tags" with timers too slow to tick: the tests tick by hand.
    void pressReadTags() {
        // The intervals are set before the click because the click starts both timers. The button
        // is a toggle, so calling this helper a second time stops the inventory instead of
        // starting it.
        readTags(w()).Timer_Test_->setInterval(kHour);
        tabSheet2(w()).Timer_G2_Read->setInterval(kHour);
        readTags(w()).SpeedButton_Query->click();
    }
    // Calls the timer's handler directly, so a tick runs to its end before the next line of the
    // test, whatever the timer is doing.
    void inventoryTick() {
        page<vq::inventory::ReadTagsPage>(w()).Timer_Test_Timer(readTags(w()).Timer_Test_);
    }
    void readTick() {
        page<vq::tag_access::TagAccessPage>(w()).Timer_G2_ReadTimer(tabSheet2(w()).Timer_G2_Read);
    }
    // One inventory round: the reply, with result 0x01, has to be scripted before the tick that
    // asks the driver for it.
    void inventory(const QStringList& epcs) {
        vq::fake::script("Inventory_G2", answer(0x01, epcs));
        inventoryTick();
    }
    // Every EPC list against the tag list's "ID" column, which must equal expected.
    void checkMirror(const QStringList& expected) {
        QCOMPARE(column(named<QTreeWidget>(w(), "ListView_EPC"), 1), expected);
        for (QComboBox* list : page<vq::tag_access::TagAccessPage>(w()).epcLists())
            QCOMPARE(items(list), expected);
    }

    // The context menu the widget's viewport shows on a right-click at at, already open.
    QMenu* rightClick(QAbstractScrollArea* area, const QPoint& at, const char* menuName) {
        // The event goes straight to the viewport, where a real right-click would arrive. The
        // helper counts on the menu opening without blocking, since sendEvent must return while
        // the menu is still up.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(area->viewport(), &event);
        auto* menu = area->findChild<QMenu*>(QLatin1String(menuName));
        // A menu that exists but is hidden counts as not shown, so callers hide it after use to
        // make the next check meaningful.
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // Shows the window on TabSheet1 (from code, so no loop stops).
    void showTabSheet1() {
        w().ShowAllPages();
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        shell(w()).PageControl1->setCurrentWidget(named<QWidget>(w(), "TabSheet1"));
    }
    // A file that cannot be opened reads as an empty text, so a comparison with the expected
    // content fails.
    static QString fileText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<WindowHarness> h;
};

// Follows one press and one release. The press starts both loops, but the release ends only the
// inventory; the 7s put into the memo and the edit show that neither step touches these fields.
void ReadTagsTest::pressAndReleaseReadTags() {
    inventory({}); // nothing yet: the loop is not running
    readTags(w()).SpeedButton_Query->setChecked(false);
    readTags(w()).Memo_DataShow->setPlainText(QStringLiteral("7"));
    readTags(w()).Edit1->setText(QStringLiteral("7"));

    pressReadTags();
    QVERIFY(readTags(w()).SpeedButton_Query->isChecked());
    QVERIFY(readTags(w()).Timer_Test_->isActive());
    QVERIFY(tabSheet2(w()).SpeedButton_Read_G2->isChecked());
    QVERIFY(tabSheet2(w()).Timer_G2_Read->isActive());
    QVERIFY(h->boxes.boxes().empty());
    // The one recorded call is the tick made by hand at the top of the test.
    QCOMPARE(vq::fake::calls().size(), std::size_t{1}); // starting sends nothing

    inventory({"E200", "E201"});
    checkMirror({"E200", "E201"});

    readTags(w()).SpeedButton_Query->click();
    QVERIFY(!readTags(w()).SpeedButton_Query->isChecked());
    QVERIFY(!readTags(w()).Timer_Test_->isActive());
    QCOMPARE(w().StatusText(0), kTime + "\"Exit Query\"successfully");
    // The read loop goes on; rows, lists and the memo survive the stop.
    QVERIFY(tabSheet2(w()).SpeedButton_Read_G2->isChecked());
    QVERIFY(tabSheet2(w()).Timer_G2_Read->isActive());
    checkMirror({"E200", "E201"});
    QCOMPARE(readTags(w()).Memo_DataShow->toPlainText(), QStringLiteral("7"));
    QCOMPARE(readTags(w()).Edit1->text(), QStringLiteral("7"));
}

void ReadTagsTest::closeTestModeActionStopsLikeTheRelease() {
    pressReadTags();
    // setChecked does not emit clicked, so the button goes up without the user's release. Stopping
    // the timer and writing the status line is then left to the action.
    readTags(w()).SpeedButton_Query->setChecked(false);
    action(w(), "Action_CloseTestMode")->trigger();
    QVERIFY(!readTags(w()).Timer_Test_->isActive());
    QCOMPARE(w().StatusText(0), kTime + "\"Exit Query\"successfully");
}

// One row per kind of driver result. The rows column is the expected tag list after the answer,
// including the AAAA listed before it, and an empty status means that no line is written.
void ReadTagsTest::answerResults_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("epcs");
    QTest::addColumn<int>("tagCount"); // -1: the number of EPCs
    QTest::addColumn<int>("cutBytes"); // bytes taken off the total length
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("status");

    const QStringList before = {"AAAA"};
    // With no records the list stays as it was, but the result is still reported.
    QTest::newRow("0xFB, no tag") << 0xFB << QStringList() << 0 << 0 << before
                                  << kTime + "Command Response=0xFB(No Tag Operable)";
    QTest::newRow("0 changes nothing") << 0 << QStringList{"BBBB"} << -1 << 0 << before << "";
    QTest::newRow("0x01 lists its tags")
        << 0x01 << QStringList{"BBBB", "CC"} << -1 << 0 << QStringList{"AAAA", "BBBB", "CC"}
        << kTime + "Command Response=0x01(Return before Inventory finished)";
    QTest::newRow("0xFB with a tag")
        << 0xFB << QStringList{"BBBB"} << -1 << 0 << QStringList{"AAAA", "BBBB"}
        << kTime + "Command Response=0xFB(No Tag Operable)";
    QTest::newRow("0x04 lists its tags")
        << 0x04 << QStringList{"BBBB"} << -1 << 0 << QStringList{"AAAA", "BBBB"}
        << kTime + "Command Response=0x04(Reader module MCU is Full)";
    // The reply does carry a record, so an unchanged list shows that the result code alone decides
    // whether the records are read.
    QTest::newRow("driver error parses nothing")
        << 0x30 << QStringList{"BBBB"} << -1 << 0 << before
        << kTime + "Command Response=0x30(Communication error)";
    // The records take 3 + 3 + 2 = 8 bytes and the cut leaves 4. BBBB uses the first 3; CCCC has
    // only its length byte inside the limit, so it is dropped and DD after it is never reached.
    QTest::newRow("record past the end drops the rest")
        << 0x03 << QStringList{"BBBB", "CCCC", "DD"} << -1 << 4 << QStringList{"AAAA", "BBBB"}
        << kTime + "Command Response=0x03(More Data)";
    // The count claims 5 tags but the list is 3 bytes long, so reading has to end at the total
    // length and not at the count.
    QTest::newRow("tag count larger than the records")
        << 0x01 << QStringList{"BBBB"} << 5 << 0 << QStringList{"AAAA", "BBBB"}
        << kTime + "Command Response=0x01(Return before Inventory finished)";
}

void ReadTagsTest::answerResults() {
    QFETCH(int, result);
    QFETCH(QStringList, epcs);
    QFETCH(int, tagCount);
    QFETCH(int, cutBytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, status);

    pressReadTags();
    inventory({"AAAA"});
    // Removes the line written for AAAA, so that what is compared below comes from the answer
    // under test.
    w().SetStatusText(0, QString());

    Reply reply = answer(result, epcs);
    // Only the stated length shrinks; the bytes stay in the reply, so a reader that ignored the
    // length would list the cut tags.
    reply.values["totalLen"] -= cutBytes;
    if (tagCount >= 0)
        reply.set("cardNum", tagCount);
    vq::fake::script("Inventory_G2", reply);
    inventoryTick();

    checkMirror(rows);
    // The raw result is kept for each code, including 0 and the driver errors that leave the list
    // alone.
    QCOMPARE(w().operation().fLastResult, result);
    QCOMPARE(w().StatusText(0), status);
    QVERIFY(h->boxes.boxes().empty());
}

// Sends three answers and follows the numbers, lengths and counts in the tag list, then the
// selection in the EPC lists.
void ReadTagsTest::listsFollowTheAnswers() {
    pressReadTags();
    // Handle 7 and address 0x2A are unlike each other, so swapped arguments in the driver call
    // would be noticed.
    arrangeConnection(w()).madeCurrent(7);
    arrange(w()).fReaderAddr = 0x2A;

    // One answer with a repeat, and an EPC that is another's prefix.
    inventory({"3000AA", "3000AA11", "3000AA"});
    const vq::fake::Call call = vq::fake::calls("Inventory_G2").at(0);
    QCOMPARE(call.arg("comAdr"), 0x2A);
    QCOMPARE(call.arg("frmHandle"), 7);
    // A new tag seen twice in its first answer already counts both sightings.
    QCOMPARE(column(named<QTreeWidget>(w(), "ListView_EPC"), 3), (QStringList{"2", "1"}));
    // 3000AA11 rises from 1 to 2 here and 3000AA from 2 to 3 in the next answer, which gives the
    // counts 3, 2, 1 checked below.
    inventory({"E2", "3000AA11"});
    inventory({"3000AA"});

    checkMirror({"3000AA", "3000AA11", "E2"});
    QTreeWidget* list = named<QTreeWidget>(w(), "ListView_EPC");
    QCOMPARE(column(list, 0), (QStringList{"1", "2", "3"}));
    // The length column holds the EPC's bytes in hex: 3000AA11 has 8 digits, so 04.
    QCOMPARE(column(list, 2), (QStringList{"03", "04", "01"}));
    QCOMPARE(column(list, 3), (QStringList{"3", "2", "1"}));
    QCOMPARE(list->columnCount(), 4); // the two spare sub-items are never shown

    // ComboBox_EPC2 is on the last record of the latest answer, the others on the first tag.
    QCOMPARE(tabSheet2(w()).ComboBox_EPC2->currentIndex(), 0);
    // Both tags are known already, so the selection moves to E2 because of its place in the answer
    // and not because it is new.
    inventory({"3000AA", "E2"});
    QCOMPARE(tabSheet2(w()).ComboBox_EPC2->currentText(), QStringLiteral("E2"));
    for (QComboBox* other :
         {tabSheet2(w()).ComboBox_EPC1, tabSheet2(w()).ComboBox_EPC3, tabSheet2(w()).ComboBox_EPC4,
          tabSheet2(w()).ComboBox_EPC5, tabSheet2(w()).ComboBox_EPC6})
        QCOMPARE(other->currentText(), QStringLiteral("3000AA"));

    // An answer without records moves no selection.
    vq::fake::script("Inventory_G2", answer(0xFB, {}));
    inventoryTick();
    QCOMPARE(tabSheet2(w()).ComboBox_EPC2->currentText(), QStringLiteral("E2"));
}

// It is the start that clears the list, since a stop leaves the rows in place. The values already
// read, in the memo and the edit, outlive both.
void ReadTagsTest::restartClearsAndRenumbers() {
    pressReadTags();
    inventory({"01", "02"});
    readTags(w()).Memo_DataShow->setPlainText(QStringLiteral("305419896"));
    readTags(w()).Edit1->setText(QStringLiteral("305419896"));
    readTags(w()).SpeedButton_Query->click(); // stop
    readTags(w()).SpeedButton_Query->click(); // start
    checkMirror({});
    for (QComboBox* list : page<vq::tag_access::TagAccessPage>(w()).epcLists())
        QCOMPARE(list->currentText(), QString());

    // 02 was the second row before the restart. It now comes first with a count of 1, so neither
    // its old number nor its old count was kept.
    inventory({"02", "03"});
    checkMirror({"02", "03"});
    QCOMPARE(column(named<QTreeWidget>(w(), "ListView_EPC"), 0), (QStringList{"1", "2"}));
    QCOMPARE(column(named<QTreeWidget>(w(), "ListView_EPC"), 3), (QStringList{"1", "1"}));
    QCOMPARE(readTags(w()).Memo_DataShow->toPlainText(), QStringLiteral("305419896"));
    QCOMPARE(readTags(w()).Edit1->text(), QStringLiteral("305419896"));
}

// Each row gives the EPC and count a list row shows, the text just read, and what the row must
// show afterwards.
void ReadTagsTest::readCountProcedures_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QString>("countAfter");

    QTest::newRow("new row") << ""
                             << ""
                             << "E2"
                             << "E2"
                             << "1";
    QTest::newRow("seen again") << "E2"
                                << "41"
                                << "E2"
                                << "E2"
                                << "42";
    QTest::newRow("wraps after 99999") << "E2"
                                       << "99999"
                                       << "E2"
                                       << "E2"
                                       << "1";
    QTest::newRow("98 to 99999") << "E2"
                                 << "99998"
                                 << "E2"
                                 << "E2"
                                 << "99999";
    // A matching text with an empty count is treated like a first sighting.
    QTest::newRow("same text, no count") << "E2"
                                         << ""
                                         << "E2"
                                         << "E2"
                                         << "1";
    QTest::newRow("other text restarts") << "E2"
                                         << "5"
                                         << "E3"
                                         << "E3"
                                         << "1";
    QTest::newRow("case matters") << "e2"
                                  << "5"
                                  << "E2"
                                  << "E2"
                                  << "1";
}

void ReadTagsTest::readCountProcedures() {
    QFETCH(QString, shown);
    QFETCH(QString, count);
    QFETCH(QString, text);
    QFETCH(QString, shownAfter);
    QFETCH(QString, countAfter);

    // The columns are number, EPC, length and count. Sub-items are numbered from the second
    // column, so sub-item 0 in the call below is column 1, and the count it updates is two columns
    // further on.
    QTreeWidgetItem item({"1", shown, "0C", count});
    vq::ports::PortsPage::UpdateReadCount(&item, 0, text);
    QCOMPARE(item.text(1), shownAfter);
    QCOMPARE(item.text(3), countAfter);
    // The length lies between the two columns that are written and must not be touched.
    QCOMPARE(item.text(2), QStringLiteral("0C"));
}

void ReadTagsTest::setSubItemIfChangedSparesUnchangedTexts() {
    QTreeWidget list;
    auto* item = new QTreeWidgetItem({"1", "E2", "01", "1"});
    list.addTopLevelItem(item);
    // Counts the changes that reach the view, which is how a spared write can be told from one
    // that puts the same text back.
    QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);
    vq::ports::PortsPage::SetSubItemIfChanged(item, 1, QStringLiteral("01"));
    QCOMPARE(changes.count(), 0);
    // Sub-item 1 is column 2, so the new text is expected there.
    vq::ports::PortsPage::SetSubItemIfChanged(item, 1, QStringLiteral("02"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(item->text(2), QStringLiteral("02"));
}

void ReadTagsTest::releaseDuringTheInventoryLogsNothing() {
    pressReadTags();
    // The callback runs while the fake driver call is still in progress, which puts the user's
    // release in the middle of the inventory.
    vq::fake::script("Inventory_G2", answer(0x01, {"E2"}).whileRunning([this] {
        readTags(w()).SpeedButton_Query->click();
    }));
    inventoryTick();
    checkMirror({"E2"}); // the running inventory still completes
    // The answer's result 0x01 would normally write its own line. Once the button is up that line
    // is left out, so the stop message stays visible.
    QCOMPARE(w().StatusText(0), kTime + "\"Exit Query\"successfully");
    QVERIFY(!readTags(w()).Timer_Test_->isActive());
}

// An exception from the driver has to leave both busy flags cleared, so that the loops can go on
// with the next tick.
void ReadTagsTest::failureInsideATickClearsTheBusyFlags() {
    pressReadTags();
    const auto fail = [] { throw std::runtime_error("driver fell over"); };
    vq::fake::script("Inventory_G2", Reply{0}.whileRunning(fail));
    vq::fake::script("ReadCard_G2", Reply{0}.whileRunning(fail));
    // run returns false when the handler throws, and the text of the exception appears in a
    // message box.
    QVERIFY(!w().handlerGuard().run([this] { inventoryTick(); }));
    QVERIFY(!w().handlerGuard().run([this] { readTick(); }));
    QVERIFY(!page<vq::inventory::ReadTagsPage>(w()).operation().fInventoryBusy);
    QVERIFY(!page<vq::tag_access::TagAccessPage>(w()).operation().fReadBusy);
    QCOMPARE(h->boxes.texts(), QStringList({"driver fell over", "driver fell over"}));

    inventory({"E2"});
    readTick();
    // The second call of each command shows that the ticks after the failure reached the driver
    // again.
    QCOMPARE(vq::fake::calls("Inventory_G2").size(), std::size_t{2});
    QCOMPARE(vq::fake::calls("ReadCard_G2").size(), std::size_t{2});
}

void ReadTagsTest::tickClosesTheWindowAfterACloseRequest_data() {
    QTest::addColumn<bool>("readLoop");
    QTest::newRow("inventory tick") << false;
    QTest::newRow("read tick") << true;
}

// A close request that arrives while the loops run is carried out by the next tick of either loop.
void ReadTagsTest::tickClosesTheWindowAfterACloseRequest() {
    QFETCH(bool, readLoop);
    pressReadTags();
    // The window has to be visible first, or the check at the end would hold without any closing.
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    arrange(w()).fAppClosing = true;
    readLoop ? readTick() : inventoryTick();
    QVERIFY(!w().isVisible());
}

// The checks run in order: password length, then empty fields, then the range of the length. The
// first that fails gives the only message, so a form with everything empty complains about the
// password alone.
void ReadTagsTest::readStartChecks_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("wordPtr");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("message"); // empty: the loop starts

    const QString shortPassword = "Access Password Less Than 8 digit!Please input again!";
    const QString empty = "Start address or length is empty!Please input!";
    const QString range = "Length of data must be 0 to 120 words!";
    QTest::newRow("start-up fields") << "00000000"
                                     << "00"
                                     << "12"
                                     << "";
    QTest::newRow("7-digit password") << "0000000"
                                      << "00"
                                      << "12" << shortPassword;
    // Characters count, not their encoded bytes (pasted text passes no key filter).
    QTest::newRow("5 non-ASCII characters")
        << QString::fromUtf8("\u00e9\u00e9\u00e9\u00e9\u00e9") << "00"
        << "12" << shortPassword;
    QTest::newRow("password before the fields") << ""
                                                << ""
                                                << "" << shortPassword;
    QTest::newRow("empty word pointer") << "00000000"
                                        << ""
                                        << "12" << empty;
    QTest::newRow("empty length") << "00000000"
                                  << "00"
                                  << "" << empty;
    // 120 is the last length accepted and 121 the first refused.
    QTest::newRow("120 words") << "00000000"
                               << "00"
                               << "120"
                               << "";
    QTest::newRow("121 words") << "00000000"
                               << "00"
                               << "121" << range;
    QTest::newRow("no decimal: left to the tick") << "00000000"
                                                  << "00"
                                                  << "1A"
                                                  << "";
}

void ReadTagsTest::readStartChecks() {
    QFETCH(QString, password);
    QFETCH(QString, wordPtr);
    QFETCH(QString, length);
    QFETCH(QString, message);

    tabSheet2(w()).Edit_AccessCode2->setText(password);
    tabSheet2(w()).Edit_WordPtr->setText(wordPtr);
    tabSheet2(w()).Edit_Len->setText(length);
    tabSheet2(w()).Timer_G2_Read->setInterval(kHour);
    // Clicks "Read" itself, so only the read loop is involved and its box is the only one that can
    // appear.
    tabSheet2(w()).SpeedButton_Read_G2->click();

    // After a refused start the button springs back up, keeping its state in step with the timer.
    QCOMPARE(tabSheet2(w()).SpeedButton_Read_G2->isChecked(), message.isEmpty());
    QCOMPARE(tabSheet2(w()).Timer_G2_Read->isActive(), message.isEmpty());
    QCOMPARE(h->boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(h->boxes.boxes().at(0).buttons, vq::widgets::BoxButtons::Ok);
    // Neither a refused nor an accepted start talks to the driver; the first command is left to
    // the first tick.
    QVERIFY(vq::fake::calls().empty());
}

// "Read Tags" starts the read loop along with the inventory, but a read that is refused must not
// hold the inventory back.
void ReadTagsTest::failedReadStartStillStartsTheInventory() {
    tabSheet2(w()).Edit_AccessCode2->setText(QStringLiteral("1234"));
    pressReadTags();
    QVERIFY(!tabSheet2(w()).SpeedButton_Read_G2->isChecked());
    QVERIFY(!tabSheet2(w()).Timer_G2_Read->isActive());
    QVERIFY(readTags(w()).Timer_Test_->isActive());
    QCOMPARE(h->boxes.texts(),
             QStringList{"Access Password Less Than 8 digit!Please input again!"});
}

// The value is built from bytes 7 to 10 of the data, as far as the length covers them. 5 words are
// 10 bytes and just reach the end; 4 words are 8 bytes and leave 12 34, which is 0x1234 or 4660; 3
// words end before byte 7, so no value is shown.
void ReadTagsTest::readShowsTheTidValue_data() {
    QTest::addColumn<QString>("length");
    QTest::addColumn<QStringList>("lines"); // after two reads
    QTest::addColumn<QString>("status");

    const QString success = kTime + "\"Read\"successfully";
    QTest::newRow("12 words: bytes 7 to 10")
        << "12" << QStringList{"305419896", "305419896"} << success;
    QTest::newRow("5 words") << "5" << QStringList{"305419896", "305419896"} << success;
    QTest::newRow("4 words: bytes 7 and 8") << "4" << QStringList{"4660", "4660"} << success;
    QTest::newRow("3 words: no value")
        << "3" << QStringList() << kTime + " \"Read\" no value: fewer than 7 bytes read";
}

void ReadTagsTest::readShowsTheTidValue() {
    QFETCH(QString, length);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);

    tabSheet2(w()).Edit_Len->setText(length);
    pressReadTags();
    // Lists a tag first so that the read has a target.
    inventory({"300833B2DDD9014000000001"});
    // Two equal reads show that the memo gains a line each time even when the value repeats, while
    // the edit holds only the latest value.
    for (int i = 0; i < 2; ++i) {
        vq::fake::script("ReadCard_G2", Reply{0}.fill("data", tidWords()));
        readTick();
    }
    QCOMPARE(memoLines(readTags(w()).Memo_DataShow), lines);
    QCOMPARE(readTags(w()).Edit1->text(), lines.isEmpty() ? QString() : lines.last());
    QCOMPARE(w().StatusText(0), status);
    QCOMPARE(vq::fake::calls("ReadCard_G2").at(0).arg("num"), length.toInt());
}

// Makes three reads with different fields and compares the arguments of each driver call: plain,
// masked and without a target.
void ReadTagsTest::readSendsTargetBankAndMask() {
    pressReadTags();
    arrangeConnection(w()).madeCurrent(5);
    arrange(w()).fReaderAddr = 0x2A;
    // The target is the entry selected in ComboBox_EPC2, which follows the last record of the
    // answer: the second EPC, with 24 digits or 12 bytes.
    inventory({"E200AB", "300833B2DDD9014000000001"});
    readTick();
    const vq::fake::Call plain = vq::fake::calls("ReadCard_G2").at(0);
    QCOMPARE(plain.bytes("epc"), hexBytes("300833B2DDD9014000000001"));
    QCOMPARE(plain.arg("epcLength"), 12);
    QCOMPARE(plain.arg("mem"), 2); // TID
    QCOMPARE(plain.arg("wordPtr"), 0);
    QCOMPARE(plain.arg("num"), 12);
    QCOMPARE(plain.bytes("password"), (Bytes{0, 0, 0, 0}));
    // With the mask switched off, its address and length go out as 0.
    QCOMPARE(plain.arg("maskFlag"), 0);
    QCOMPARE(plain.arg("maskAdr"), 0);
    QCOMPARE(plain.arg("maskLen"), 0);
    QCOMPARE(plain.arg("comAdr"), 0x2A);
    QCOMPARE(plain.arg("frmHandle"), 5);

    // Fields are read anew every tick; only the low byte of a mask value counts.
    tabSheet2(w()).ComboBox_EPC2->setCurrentIndex(0);
    tabSheet2(w()).C_User->setChecked(true);
    // The word pointer is read as hex, so "1F" is word 31, whereas the length field is decimal.
    tabSheet2(w()).Edit_WordPtr->setText(QStringLiteral("1F"));
    tabSheet2(w()).Edit_AccessCode2->setText(QStringLiteral("12345678"));
    tabSheet2(w()).CheckBox1->setChecked(true);
    tabSheet2(w()).Edit2->setText(QStringLiteral("10"));
    // Read as hex this is 0x120, or 288; its low byte is 0x20, the mask length expected below.
    tabSheet2(w()).Edit3->setText(QStringLiteral("120"));
    readTick();
    const vq::fake::Call masked = vq::fake::calls("ReadCard_G2").at(1);
    QCOMPARE(masked.bytes("epc"), hexBytes("E200AB"));
    QCOMPARE(masked.arg("epcLength"), 3);
    QCOMPARE(masked.arg("mem"), 3);
    QCOMPARE(masked.arg("wordPtr"), 0x1F);
    QCOMPARE(masked.bytes("password"), (Bytes{0x12, 0x34, 0x56, 0x78}));
    QCOMPARE(masked.arg("maskFlag"), 1);
    QCOMPARE(masked.arg("maskAdr"), 0x10);
    QCOMPARE(masked.arg("maskLen"), 0x20);

    // An empty target is read with length 0; the old bytes stay behind it.
    pressReadTags(); // stop
    pressReadTags(); // start again: the EPC lists are empty
    readTick();
    QCOMPARE(vq::fake::calls("ReadCard_G2").at(2).arg("epcLength"), 0);
    // 0xE2 is the first byte of E200AB, the target of the read before. Only the length marks the
    // target as empty, so the buffer must not be used without it.
    QCOMPARE(page<vq::tag_access::TagAccessPage>(w()).operation().fTargetEPC[0], 0xE2);
}

// The mask is not switched on here, yet an empty mask field still ends the tick before anything is
// sent.
void ReadTagsTest::emptyMaskFieldSendsNothing() {
    pressReadTags();
    w().show();
    tabSheet2(w()).Edit3->clear();
    arrange(w()).fAppClosing = true; // the early end skips the closing check too
    w().SetStatusText(0, QStringLiteral("before"));
    readTick();
    QVERIFY(vq::fake::calls("ReadCard_G2").empty());
    QCOMPARE(w().StatusText(0), QStringLiteral("before"));
    QVERIFY(w().isVisible());
    // The early end has to clear the busy flag as well.
    QVERIFY(!page<vq::tag_access::TagAccessPage>(w()).operation().fReadBusy);
    QVERIFY(h->boxes.boxes().empty());
}

void ReadTagsTest::tagErrorGoesToTheStatusLine() {
    pressReadTags();
    // With result 0xFC the reason is in a separate error code from the tag, and the status line
    // has to show that code and not the result.
    vq::fake::script("ReadCard_G2", Reply{0xFC}.set("errorCode", 0x04));
    readTick();
    QCOMPARE(w().StatusText(0),
             kTime + " \"Read\" Response ErrorCode=0x04(Memory Locked and unwritable)");
    // The 0x04 does not stay behind after the tick.
    QCOMPARE(w().operation().fTagError, -1);
    // Errors inside the loop go to the status line only, since a box on each tick would block the
    // user.
    QVERIFY(h->boxes.boxes().empty());
    QVERIFY(readTags(w()).Memo_DataShow->toPlainText().isEmpty());
    QVERIFY(tabSheet2(w()).Timer_G2_Read->isActive());
}

void ReadTagsTest::readFailureGoesToTheStatusLine() {
    pressReadTags();
    // The reply carries good data along with the failure, so the empty memo and edit below show
    // that the data is ignored when the result is not 0.
    vq::fake::script("ReadCard_G2", Reply{0xFB}.fill("data", tidWords()));
    readTick();
    QCOMPARE(w().StatusText(0), kTime + "Command Response=0xFB(No Tag Operable)");
    QVERIFY(readTags(w()).Memo_DataShow->toPlainText().isEmpty());
    QVERIFY(readTags(w()).Edit1->text().isEmpty());
    QVERIFY(tabSheet2(w()).Timer_G2_Read->isActive());
}

// Releasing "Read" ends the read loop and nothing else, the counterpart of releasing "Read Tags".
void ReadTagsTest::releasingReadSaysOver() {
    pressReadTags();
    tabSheet2(w()).SpeedButton_Read_G2->click();
    QVERIFY(!tabSheet2(w()).Timer_G2_Read->isActive());
    QCOMPARE(w().StatusText(0), kTime + " \"Read\" over");
    QVERIFY(readTags(w()).Timer_Test_->isActive()); // the inventory is not the read's business

    readTick(); // a tick already queued reads nothing once the toggle is up
    QVERIFY(vq::fake::calls("ReadCard_G2").empty());
}

void ReadTagsTest::releaseDuringTheReadSaysOver() {
    pressReadTags();
    vq::fake::script("ReadCard_G2", Reply{0}.fill("data", tidWords()).whileRunning([this] {
        tabSheet2(w()).SpeedButton_Read_G2->click();
        // Wipes the line the click has just written, so the text found at the end must come from
        // the tick itself when it finishes.
        w().SetStatusText(0, QString());
    }));
    readTick();
    // The read was already under way, so its value is still shown; only the success line gives way
    // to "over".
    QCOMPARE(memoLines(readTags(w()).Memo_DataShow), QStringList{"305419896"});
    QCOMPARE(w().StatusText(0), kTime + " \"Read\" over");
}

void ReadTagsTest::refusedBeforeSending() {
    // A target longer than 36 bytes: this read is skipped, the loop goes on.
    pressReadTags();
    // 74 digits are 37 bytes, one more than the limit.
    const QString longEpc = QString(74, QLatin1Char('A'));
    inventory({longEpc});
    readTick();
    QVERIFY(vq::fake::calls("ReadCard_G2").empty());
    QCOMPARE(w().StatusText(0), kTime + " \"Read\" EPC longer than 36 bytes (72 hex digits)!");
    QVERIFY(tabSheet2(w()).Timer_G2_Read->isActive());
    QVERIFY(h->boxes.boxes().empty());
    inventory({QString(72, QLatin1Char('B'))}); // 36 bytes still fit
    readTick();
    // This is the first read recorded, so the longer target before it never reached the driver.
    QCOMPARE(vq::fake::calls("ReadCard_G2").at(0).arg("epcLength"), 36);

    // A word count changed past 120 while the loop runs stops it with one message.
    tabSheet2(w()).Edit_Len->setText(QStringLiteral("200"));
    readTick();
    // The count is still 1: the length is checked again on each tick, before sending.
    QCOMPARE(vq::fake::calls("ReadCard_G2").size(), std::size_t{1});
    QVERIFY(!tabSheet2(w()).SpeedButton_Read_G2->isChecked());
    QVERIFY(!tabSheet2(w()).Timer_G2_Read->isActive());
    QCOMPARE(h->boxes.texts(), QStringList{"Length of data must be 0 to 120 words!"});
}

// The start does not check that the length is a number, so the failure comes up in the tick and
// would come up again on each one. Only the first is shown, and the loop stays on until the field
// is corrected.
void ReadTagsTest::conversionFailureIsReportedOnce() {
    tabSheet2(w()).Edit_Len->setText(QStringLiteral("1A"));
    tabSheet2(w()).SpeedButton_Read_G2->click();
    QVERIFY(tabSheet2(w()).Timer_G2_Read->isActive());
    // Lets real ticks run every 5 ms, as repeated failures are the point here.
    tabSheet2(w()).Timer_G2_Read->setInterval(5);
    int ticks = 0;
    connect(tabSheet2(w()).Timer_G2_Read, &QTimer::timeout, this, [&ticks] { ++ticks; });

    // By the tenth tick a box for each failure would have given a long list instead of one text.
    QTRY_VERIFY(ticks >= 10);
    QCOMPARE(h->boxes.texts(), QStringList{"'1A' is not a valid integer value"});
    QVERIFY(vq::fake::calls("ReadCard_G2").empty());
    QVERIFY(!page<vq::tag_access::TagAccessPage>(w()).operation().fReadBusy);
    QVERIFY(tabSheet2(w()).SpeedButton_Read_G2->isChecked()); // the loop retries every tick

    // Correcting the field is enough: the running loop picks it up on its next tick without a new
    // start.
    tabSheet2(w()).Edit_Len->setText(QStringLiteral("12"));
    QTRY_VERIFY(!vq::fake::calls("ReadCard_G2").empty());
    QCOMPARE(h->boxes.boxes().size(), std::size_t{1});
}

void ReadTagsTest::leavingThePageStopsBothLoops() {
    // The tab bar needs to be on screen for the mouse click below to land on a tab.
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    pressReadTags();
    // A known text, so that a line written by either loop as it stops would be noticed.
    w().SetStatusText(0, QStringLiteral("last line"));
    QTabBar* bar = shell(w()).PageControl1->tabBar();
    // A real click on the second tab, because a page change made from code does not stop the
    // loops.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QVERIFY(!readTags(w()).Timer_Test_->isActive());
    QVERIFY(!tabSheet2(w()).Timer_G2_Read->isActive());
    QVERIFY(!readTags(w()).SpeedButton_Query->isChecked());
    QVERIFY(!tabSheet2(w()).SpeedButton_Read_G2->isChecked());
    QCOMPARE(w().StatusText(0), QStringLiteral("last line")); // neither stop line
}

// Defines main. The test functions below it still run, because the slots are found through the
// class declaration and not through their place in the file.
QTEST_MAIN(ReadTagsTest)
void ReadTagsTest::tagListMenuHandsTheListOn() {
    pressReadTags();
    const QString sgtin = QStringLiteral("3034257BF7194E4000001A85");
    // E2001234 appears again in the next answer, so the two rows have different counts, 1 and 2,
    // in the texts checked below.
    inventory({sgtin, "E2001234"});
    inventory({"E2001234"});
    showTabSheet1();
    QTreeWidget* list = named<QTreeWidget>(w(), "ListView_EPC");
    // The second row, so that a copy which always took the first row would be caught.
    const QPoint onSecondRow = list->visualItemRect(list->topLevelItem(1)).center();

    // Replaces whatever the clipboard held, so the comparison below can only succeed if the entry
    // really copied something.
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
    QMenu* menu = rightClick(list, onSecondRow, "ListView_EPCMenu");
    QVERIFY(menu);
    QStringList captions;
    for (const QAction* item : menu->actions())
        captions << item->text();
    QCOMPARE(captions, (QStringList{"Copy EPC", "Copy all", "Save list as CSV..."}));
    named<QAction>(w(), "CopyEPC")->trigger();
    menu->hide();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E2001234"));

    QVERIFY(rightClick(list, onSecondRow, "ListView_EPCMenu"));
    // Copies one line per row, with the four columns separated by tabs and a line feed after each
    // row, the last included.
    named<QAction>(w(), "CopyAll")->trigger();
    menu->hide();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("1\t%1\t0C\t1\n2\tE2001234\t04\t2\n").arg(sgtin));

    // The file: EPC, reads, first and last seen (UTC), and the URI only where the EPC decodes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tags.csv"));
    {
        // Answers the save dialog with the given path while it is in scope and notes the dialog's
        // title, so no real dialog waits for input.
        vq::widgets::SaveDialogAnswer answer(path);
        QVERIFY(rightClick(list, onSecondRow, "ListView_EPCMenu"));
        named<QAction>(w(), "SaveListCsv")->trigger();
        menu->hide();
        QCOMPARE(answer.titles(), QStringList{QStringLiteral("Save list as CSV")});
    }
    // Three lines that each end in a line feed split into four parts, the last one empty.
    const QStringList lines = fileText(path).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4); // header, two tags, and the last line's end
    QCOMPARE(lines[0], QStringLiteral("epc,reads,first_seen,last_seen,uri"));
    // The groups are the EPC, the reads, the first and last time seen, and the URI, which may be
    // empty.
    const QRegularExpression row(
        QStringLiteral(R"(^([0-9A-F]+),(\d+),(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z),)"
                       R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z),(.*)$)"));
    const QRegularExpressionMatch first = row.match(lines[1]);
    const QRegularExpressionMatch second = row.match(lines[2]);
    QVERIFY2(first.hasMatch(), qPrintable(lines[1]));
    QVERIFY2(second.hasMatch(), qPrintable(lines[2]));
    QCOMPARE(first.captured(1), sgtin);
    QCOMPARE(first.captured(2), QStringLiteral("1"));
    // The serial number can be checked by eye: the EPC ends in 1A85, which is 6789.
    QCOMPARE(first.captured(5), QStringLiteral("urn:epc:id:sgtin:0614141.812345.6789"));
    QCOMPARE(second.captured(1), QStringLiteral("E2001234"));
    QCOMPARE(second.captured(2), QStringLiteral("2"));
    // Both times have the same fixed layout from year to millisecond, so comparing them as text
    // also compares them in time.
    QVERIFY(second.captured(3) <= second.captured(4));
    QCOMPARE(second.captured(5), QString());
    QCOMPARE(lines[3], QString());

    // Cancelled: nothing written, nothing said. Unwritable: the file and the reason in a box.
    QFile::remove(path);
    {
        // An empty path stands for a cancelled dialog. The file was removed just before, so its
        // absence afterwards shows that nothing was written.
        vq::widgets::SaveDialogAnswer cancel{QString()};
        named<QAction>(w(), "SaveListCsv")->trigger();
    }
    QVERIFY(!QFile::exists(path));
    QVERIFY(h->boxes.boxes().empty());
    // The folder "missing" does not exist, so the file cannot be created there.
    const QString nowhere = dir.filePath(QStringLiteral("missing/tags.csv"));
    {
        vq::widgets::SaveDialogAnswer answer(nowhere);
        named<QAction>(w(), "SaveListCsv")->trigger();
    }
    QCOMPARE(h->boxes.boxes().size(), std::size_t{1});
    // Only the start of the message is compared, as the reason after the path can differ between
    // systems.
    QVERIFY2(h->boxes.texts().at(0).startsWith(QStringLiteral("Cannot write ") + nowhere),
             qPrintable(h->boxes.texts().at(0)));
    QVERIFY(!QFile::exists(nowhere));
}

// The menu still opens on an empty list, but its entries are disabled, so neither the clipboard
// nor a file can receive an empty list.
void ReadTagsTest::tagListMenuOnAnEmptyListOffersNothing() {
    showTabSheet1();
    QMenu* menu =
        rightClick(named<QTreeWidget>(w(), "ListView_EPC"), QPoint(20, 20), "ListView_EPCMenu");
    QVERIFY(menu);
    QVERIFY(!named<QAction>(w(), "CopyEPC")->isEnabled());
    QVERIFY(!named<QAction>(w(), "CopyAll")->isEnabled());
    QVERIFY(!named<QAction>(w(), "SaveListCsv")->isEnabled());
    menu->hide();
}

void ReadTagsTest::tagsReadSaveAsText() {
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    QPlainTextEdit* memo = readTags(w()).Memo_DataShow;
    memo->setPlainText(QStringLiteral("305419896\n12"));
    QMenu* menu = rightClick(memo, QPoint(10, 10), "Memo_DataShowMenu");
    QVERIFY(menu);
    // The edit's own entries stay; "Save as text..." comes last.
    QVERIFY(menu->actions().size() > 2);
    // Being last in the menu and being the action held by the page are checked together, so the
    // trigger below uses the entry the user would see.
    QCOMPARE(menu->actions().constLast(), readTags(w()).SaveAsText);
    QCOMPARE(readTags(w()).SaveAsText->text(), QStringLiteral("Save as text..."));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.txt"));
    {
        vq::widgets::SaveDialogAnswer answer(path);
        readTags(w()).SaveAsText->trigger();
        QCOMPARE(answer.titles(), QStringList{QStringLiteral("Save as text")});
    }
    menu->close();
    // The memo's text has no line end after "12"; saving adds one, so the file's last line is
    // complete.
    QCOMPARE(fileText(path), QStringLiteral("305419896\n12\n"));
    QVERIFY(h->boxes.boxes().empty());
}

#include "test_read_tags.moc"
