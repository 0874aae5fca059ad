// The tag-access page end to end: the real window (all pages shown, as with --all-pages) and
// driver against the simulator, each test with its own simulator and tag field. The operator's
// way: open the port, list the field with "Read Tags", pick the TabSheet2 tab, then use the page.
#include "tag_access/tag_access_page.h"
#include "tests/support/sim_process.h"
#include "tests/ui/sim_window.h"
#include "tests/ui/widget_texts.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// The controls of the pages this file tests.
namespace {
const vq::tag_access::TagAccessControls& tabSheet2(TfrmUHFReaderdemomain& w) {
    return page<vq::tag_access::TagAccessPage>(w).controls();
}
} // namespace

namespace {

const QString kTime = QStringLiteral("09:15:02");
constexpr int kGenerous = 30000; // ms

// A with zero passwords, B with an access and a kill password; both with 16 words of user
// memory.
const QString kEpcA = QStringLiteral("300833B2DDD9014000000001");
const QString kEpcB = QStringLiteral("3034257BF400B7800004CB2F");
const QString kAccessB = QStringLiteral("11223344");
const QString kKillB = QStringLiteral("87654321");

QString writeScenario(const QTemporaryDir& dir, bool withA) {
    const QString user(64, QLatin1Char('0'));
    QString gen2 = QStringLiteral(R"({"epc": "%1", "tid": "E2003412013A02000D5E6F71",
        "user": "%2", "access_password": "%3", "kill_password": "%4"})")
                       .arg(kEpcB, user, kAccessB, kKillB);
    if (withA)
        gen2 = QStringLiteral(R"({"epc": "%1", "tid": "E2801105200074A1B2C3D4E5", "user": "%2"}, )")
                   .arg(kEpcA, user) +
               gen2;
    QString path = dir.filePath(QStringLiteral("field.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral(R"({"reader": {"scan_time": 3}, "gen2": [%1]})").arg(gen2).toUtf8());
    return path;
}

void choose(QComboBox* list, const QString& epc) {
    list->setCurrentIndex(list->findText(epc));
}

} // namespace

class TagAccessSimTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        h.reset();
        sim.reset();
    }
    void cleanup() {
        h.reset();
        sim.reset();
    }

    void writeThenReadBack();
    void lockThenWriteIsRefused();
    void killedTagIsGoneFromTheNextInventory();
    void readProtectionSetCheckRemove();
    void easAlarmShowsTheLabel();
    void lockedUserBlockRefusesTheWrite();

private:
    TfrmUHFReaderdemomain& w() { return h->w(); }
    // Starts the simulator with the field, opens the port, lists the field with "Read Tags" and
    // picks the TabSheet2 tab, which stops both loops; the enabling rule then runs.
    void openOnTabSheet2(bool withA);
    void idle() {
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void expectStatus(const QString& text) { QCOMPARE(w().StatusText(0), kTime + text); }
    // Writes data into the user bank of the tag in ComboBox_EPC2 with password.
    void writeUser(const QString& wordPtr, const QString& data, const QString& password) {
        tabSheet2(w()).C_User->setChecked(true);
        tabSheet2(w()).Edit_WordPtr->setText(wordPtr);
        tabSheet2(w()).Edit_AccessCode2->setText(password);
        tabSheet2(w()).Edit_WriteData->setText(data);
        tabSheet2(w()).Button_DataWrite->click();
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<vq::test::SimProcess> sim;
    std::unique_ptr<SimWindow> h;
};

void TagAccessSimTest::openOnTabSheet2(bool withA) {
    sim = std::make_unique<vq::test::SimProcess>(std::vector<std::string>{
        "--scenario", writeScenario(*dir, withA).toStdString(), "--fixed-order"});
    h = std::make_unique<SimWindow>();
    w().ShowAllPages();
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    portControls(w()).Button2->click(); // "Open USB Port"
    QVERIFY(w().connection().fComReady());

    named<QToolButton>(w(), "SpeedButton_Query")->click(); // "Read Tags"
    QTRY_COMPARE_WITH_TIMEOUT(named<QTreeWidget>(w(), "ListView_EPC")->topLevelItemCount(),
                              withA ? 2 : 1, kGenerous);
    named<QToolButton>(w(), "SpeedButton_Query")->click();

    auto* tabs = shell(w()).PageControl1->findChild<QTabBar*>();
    const int index = shell(w()).PageControl1->indexOf(named<QWidget>(w(), "TabSheet2"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCOMPARE(shell(w()).PageControl1->currentWidget(), named<QWidget>(w(), "TabSheet2"));
    QVERIFY(!tabSheet2(w()).Timer_G2_Read->isActive()); // leaving "Read Tags" stopped the read loop
    idle();
    QVERIFY(tabSheet2(w()).Button_DataWrite->isEnabled());
    for (QComboBox* list : page<vq::tag_access::TagAccessPage>(w()).epcLists())
        choose(list, kEpcB);
    h->boxes.clear();
}

void TagAccessSimTest::writeThenReadBack() {
    openOnTabSheet2(true);
    // Bytes 7 to 10 of the user bank become 12 34 56 78.
    writeUser("00", "00000000000012345678ABCD", "00000000");
    expectStatus("\"Write\"Command Response=0x00(completely write Data successfully)");
    QVERIFY(h->boxes.boxes().empty());

    // Read it back with the read loop: 6 user words of B.
    tabSheet2(w()).Edit_Len->setText(QStringLiteral("6"));
    named<QPlainTextEdit>(w(), "Memo_DataShow")->clear();
    tabSheet2(w()).SpeedButton_Read_G2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!memoLines(named<QPlainTextEdit>(w(), "Memo_DataShow")).isEmpty(),
                             kGenerous);
    tabSheet2(w()).SpeedButton_Read_G2->click();
    QCOMPARE(memoLines(named<QPlainTextEdit>(w(), "Memo_DataShow")).first(),
             QStringLiteral("305419896"));
    QCOMPARE(named<QLineEdit>(w(), "Edit1")->text(), QStringLiteral("305419896"));
}

void TagAccessSimTest::lockThenWriteIsRefused() {
    openOnTabSheet2(true);
    tabSheet2(w()).P_User->setChecked(true);
    tabSheet2(w()).AlwaysNot2->setChecked(true); // "Never writeable"
    tabSheet2(w()).Edit_AccessCode1->setText(kAccessB);
    tabSheet2(w()).Button_SetProtectState->click();
    QCOMPARE(h->boxes.texts(), QStringList{"Set never writeable Confirmed?"});
    expectStatus("\"SetProtect\"successfully");

    h->boxes.clear();
    writeUser("00", "AAAA", kAccessB);
    QCOMPARE(h->boxes.boxes().size(), std::size_t{1});
    QCOMPARE(h->boxes.boxes().at(0).title, QStringLiteral("Error Information"));
    QCOMPARE(h->boxes.texts(), QStringList{"Command Response=0xFC(Tag Return ErrorCode)\r\n"
                                           "ErrorCode=0x04(Memory Locked and unwritable)"});
}

void TagAccessSimTest::killedTagIsGoneFromTheNextInventory() {
    openOnTabSheet2(true);
    tabSheet2(w()).Edit_DestroyCode->setText(kKillB);
    tabSheet2(w()).Button_DestroyCard->click();
    QCOMPARE(h->boxes.texts(), QStringList{"Kill the Tag  Confirmed?"});
    expectStatus(" \"Kill Tag\"Command Response=0x00(Kill successfully)");

    // The next inventory lists A only, however many rounds it runs.
    shell(w()).PageControl1->setCurrentWidget(shell(w()).TabSheet_EPCC1G2);
    named<QToolButton>(w(), "SpeedButton_Query")->click();
    QTRY_COMPARE_WITH_TIMEOUT(column(named<QTreeWidget>(w(), "ListView_EPC"), 1),
                              QStringList{kEpcA}, kGenerous);
    QTest::qWait(500);
    named<QToolButton>(w(), "SpeedButton_Query")->click();
    QCOMPARE(column(named<QTreeWidget>(w(), "ListView_EPC"), 1), QStringList{kEpcA});
}

void TagAccessSimTest::readProtectionSetCheckRemove() {
    openOnTabSheet2(false); // B alone: the check and the removal act on the tag in the field
    tabSheet2(w()).Edit_AccessCode4->setText(kAccessB);
    tabSheet2(w()).Button_SetReadProtect_G2->click();
    expectStatus(" \"Set Single Tag Read Protection\"Command Response=0x00"
                 "Set Single Tag Read Protection successfully");
    tabSheet2(w()).Button_CheckReadProtected_G2->click();
    expectStatus(" \"Detect Single Tag Read Protection\"Command Response=0x01"
                 "(Single Tag is protected)");

    tabSheet2(w()).Button_RemoveReadProtect_G2->click();
    expectStatus(" \"Reset Single Tag Read Protection\"Command Response=0x00"
                 "(Reset Single Tag Read Protection successfully)");
    tabSheet2(w()).Button_CheckReadProtected_G2->click();
    expectStatus(" \"Detect Single Tag Read Protection\"Command Response=0x00"
                 "(Single Tag is unprotected)");

    tabSheet2(w()).Button_SetMultiReadProtect_G2->click();
    expectStatus(" \"Set Single Tag Read Protection without EPC\"Command Response=0x00"
                 "(Set Single Tag Read Protection without EPC successfully)");
    QVERIFY(h->boxes.boxes().empty());
}

void TagAccessSimTest::easAlarmShowsTheLabel() {
    openOnTabSheet2(true);
    tabSheet2(w()).Alarm_G2->setChecked(true);
    tabSheet2(w()).Edit_AccessCode5->setText(kAccessB);
    tabSheet2(w()).Button_SetEASAlarm_G2->click();
    expectStatus(" \"Alarm Setting\"Command Response=0x00(Set EAS Alarm successfully)");

    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click(); // "Check Alarm"
    QTRY_VERIFY_WITH_TIMEOUT(tabSheet2(w()).Label_Alarm->isVisible(), kGenerous);
    expectStatus(" \"Check EAS Alarm\"Command Response=0x00(EAS alarm detected)");
    idle();
    QVERIFY(!tabSheet2(w()).Button_SetEASAlarm_G2->isEnabled()); // the setting is locked meanwhile
    QVERIFY(tabSheet2(w()).SpeedButton_CheckAlarm_G2->isEnabled());
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click();
    QVERIFY(!tabSheet2(w()).Label_Alarm->isVisible());
    expectStatus(" \"Check EAS Alarm\"over");

    // Cleared again: the check finds no alarmed tag.
    idle();
    tabSheet2(w()).NoAlarm_G2->setChecked(true);
    tabSheet2(w()).Button_SetEASAlarm_G2->click();
    expectStatus(" \"Alarm Setting\"Command Response=0x00(Clear EAS Alarm successfully)");
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click();
    QTRY_COMPARE_WITH_TIMEOUT(w().StatusText(0), kTime + "Command Response=0xFB(No Tag Operable)",
                              kGenerous);
    QVERIFY(!tabSheet2(w()).Label_Alarm->isVisible());
    tabSheet2(w()).SpeedButton_CheckAlarm_G2->click();
}

void TagAccessSimTest::lockedUserBlockRefusesTheWrite() {
    openOnTabSheet2(true);
    tabSheet2(w()).ComboBox_BlockNum->setCurrentIndex(1); // "2 and 3"
    tabSheet2(w()).Edit_AccessCode6->setText(kAccessB);
    tabSheet2(w()).Button_LockUserBlock_G2->click();
    QVERIFY(h->boxes.boxes().empty()); // no question
    expectStatus(" \"Lock User Block\"Command Response=0x00(Lock successfully)");

    writeUser("00", "1111", kAccessB); // word 0 is outside the block
    expectStatus("\"Write\"Command Response=0x00(completely write Data successfully)");
    writeUser("03", "2222", kAccessB);
    QCOMPARE(h->boxes.texts(), QStringList{"Command Response=0xFC(Tag Return ErrorCode)\r\n"
                                           "ErrorCode=0x04(Memory Locked and unwritable)"});
}

QTEST_MAIN(TagAccessSimTest)
#include "test_tag_access_sim.moc"
