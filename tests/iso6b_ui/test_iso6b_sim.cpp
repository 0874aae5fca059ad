// The "18000-6B Test" page end to end: the real window and driver against the simulator on a
// pseudo-terminal, driven by the window's own timers, with the page on screen so that its
// enabling rule governs what can be pressed, as for an operator.
#include "app/app_setup.h"
#include "iso6b/iso6b_page.h"
#include "tests/support/sim_process.h"
#include "tests/ui/sim_window.h"
#include "tests/ui/widget_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The controls of the pages this file tests.
namespace {
const vq::iso6b::Iso6bControls& iso6b(TfrmUHFReaderdemomain& w) {
    return page<vq::iso6b::Iso6bPage>(w).controls();
}
} // namespace

namespace {

const QString kTime = QStringLiteral("09:15:02");
constexpr int kGenerous = 30000; // ms; the loops need a fraction of it

// Three tags whose byte 8 is 10, 20 and 30; the rest of their 24 bytes counts up.
const QStringList kIds = {"E004010000000001", "E004010000000002", "E004010000000003"};

QString memoryOf(int tag) {
    QString memory =
        kIds[tag] + QStringLiteral("%1").arg((tag + 1) * 0x10, 2, 16, QLatin1Char('0'));
    for (int b = 9; b < 24; ++b)
        memory += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return memory.toUpper();
}

QString writeScenario(const QTemporaryDir& dir) {
    QStringList tags;
    for (int i = 0; i < kIds.size(); ++i)
        tags << QStringLiteral(R"({"id": "%1", "memory": "%2"})").arg(kIds[i], memoryOf(i));
    const QString path = dir.filePath(QStringLiteral("field.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral(R"({"gen2": [], "iso6b": [%1]})")
                   .arg(tags.join(QStringLiteral(", ")))
                   .toUtf8());
    return path;
}

// Runs the event loop the way the application does, so the enabling rule runs whenever the loop
// waits, until pred holds.
template <typename Pred> bool waitFor(Pred pred, int timeoutMs = kGenerous) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

class Iso6BSimTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { vq::app::setUpApplication(*qApp); }
    void init();
    void cleanup();
    void queryByOneListsTheFirstTag();
    void queryByConditionFindsExactlyTheMatchingTags_data();
    void queryByConditionFindsExactlyTheMatchingTags();
    void readWriteLockAndCheck();
    void anotherTargetPickedAfterTheQuery();

private:
    TfrmUHFReaderdemomain& w() { return s->w(); }
    // Opens the simulator's port and shows the 6B page.
    void openOnThePage() {
        w().ShowAllPages(); // as vq-uhf-tool --all-pages
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        shell(w()).PageControl1->setCurrentWidget(shell(w()).TabSheet_6B);
        QVERIFY(
            waitFor([this] { return !iso6b(w()).SpeedButton_Query_6B->isEnabled(); })); // no port
        portControls(w()).Button2->click(); // "Open USB Port"
        QVERIFY(w().connection().fComReady());
        QCOMPARE(w().PortHandle(), sim->com());
        QVERIFY(waitFor([this] { return iso6b(w()).SpeedButton_Query_6B->isEnabled(); }));
    }
    // Runs the query until every ID expected is listed and counted a few times, then stops it.
    void queryUntil(const QStringList& expected) {
        iso6b(w()).SpeedButton_Query_6B->click();
        QVERIFY(iso6b(w()).Timer_Test_6B->isActive());
        QVERIFY(waitFor([&] {
            return column(iso6b(w()).ListView_ID_6B, 1).size() >= expected.size() &&
                   column(iso6b(w()).ListView_ID_6B, 2).first().toInt() >= 3;
        }));
        iso6b(w()).SpeedButton_Query_6B->click();
        QVERIFY(!iso6b(w()).Timer_Test_6B->isActive());
        QCOMPARE(column(iso6b(w()).ListView_ID_6B, 1), expected);
        QCOMPARE(items(iso6b(w()).ComboBox_ID1_6B), expected);
    }
    // Presses a loop toggle, waits until the status line says what a tick ends with, releases.
    void runLoopUntil(QToolButton* toggle, const QString& status) {
        QVERIFY(waitFor([toggle] { return toggle->isEnabled(); }));
        toggle->click();
        QVERIFY(iso6b(w()).Timer_6B_ReadWrite->isActive());
        QVERIFY2(waitFor([&] { return w().StatusText(0) == status; }),
                 qPrintable(w().StatusText(0)));
        toggle->click();
        QVERIFY(!iso6b(w()).Timer_6B_ReadWrite->isActive());
    }

    QTemporaryDir dir;
    std::unique_ptr<vq::test::SimProcess> sim;
    std::unique_ptr<SimWindow> s;
};

void Iso6BSimTest::init() {
    sim = std::make_unique<vq::test::SimProcess>(
        std::vector<std::string>{"--scenario", writeScenario(dir).toStdString(), "--fixed-order"});
    s = std::make_unique<SimWindow>();
}

void Iso6BSimTest::cleanup() {
    s.reset();
    sim.reset();
}

void Iso6BSimTest::queryByOneListsTheFirstTag() {
    openOnThePage();
    QVERIFY(iso6b(w()).Byone_6B->isChecked());
    queryUntil({kIds[0]});
    QCOMPARE(w().StatusText(0), kTime + "\"Exit query\"successfully");
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), kIds[0]);
    QVERIFY(s->boxes.boxes().empty());
}

void Iso6BSimTest::queryByConditionFindsExactlyTheMatchingTags_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("equal 20") << "Same_6B"
                              << "20" << QStringList{kIds[1]};
    QTest::newRow("greater than 20") << "Greater_6B"
                                     << "20" << QStringList{kIds[2]};
    QTest::newRow("less than 2009 over two bytes") << "Less_6B"
                                                   << "2009" << QStringList{kIds[0]};
    QTest::newRow("unequal 20") << "Different_6B"
                                << "20" << QStringList{kIds[0], kIds[2]};
}

void Iso6BSimTest::queryByConditionFindsExactlyTheMatchingTags() {
    QFETCH(QString, button);
    QFETCH(QString, content);
    QFETCH(QStringList, found);

    openOnThePage();
    iso6b(w()).Bycondition_6B->click();
    QVERIFY(waitFor([this] {
        return iso6b(w()).Edit_ConditionContent_6B->isEnabled() &&
               iso6b(w()).SpeedButton_Query_6B->text() == QStringLiteral("Query by Condition");
    }));
    w().findChild<QRadioButton*>(button)->click();
    iso6b(w()).Edit_Query_StartAddress_6B->setText(QStringLiteral("8"));
    iso6b(w()).Edit_ConditionContent_6B->setText(content);
    queryUntil(found);
    QVERIFY(s->boxes.boxes().empty());
}

void Iso6BSimTest::readWriteLockAndCheck() {
    openOnThePage();
    queryUntil({kIds[0]});
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), kIds[0]);

    // Read 12 bytes from 0: one line of 24 digits, the tag's memory.
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("00"));
    iso6b(w()).Edit_Len_6B->setText(QStringLiteral("12"));
    runLoopUntil(iso6b(w()).SpeedButton_Read_6B, kTime + "\"Read\"successfully");
    QCOMPARE(w().StatusText(0), kTime + " \"Read\"over");
    QVERIFY(!memoLines(iso6b(w()).Memo_DataShow_6B).isEmpty());
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B).first(), memoryOf(0).left(24));

    // Write two bytes at hex 10, then read them back.
    iso6b(w()).Button22->click(); // "Clear"
    QVERIFY(memoLines(iso6b(w()).Memo_DataShow_6B).isEmpty());
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("10"));
    iso6b(w()).Edit_WriteData_6B->setText(QStringLiteral("CAFE"));
    runLoopUntil(iso6b(w()).SpeedButton_Write_6B, kTime + "\"Write\"successfully");
    QCOMPARE(w().StatusText(0), kTime + " \"Write\"over");
    iso6b(w()).Edit_Len_6B->setText(QStringLiteral("3"));
    runLoopUntil(iso6b(w()).SpeedButton_Read_6B, kTime + "\"Read\"successfully");
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B).first(), QStringLiteral("CAFE12"));

    // Lock byte hex 11 for good, then check it and its neighbour.
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("11"));
    QVERIFY(waitFor([this] { return iso6b(w()).Button14->isEnabled(); }));
    iso6b(w()).Button14->click(); // "Permanently Write  Protect", answered OK
    QCOMPARE(s->boxes.texts(), QStringList{"permanently Lock the address Confirmed?"});
    QCOMPARE(w().StatusText(0), kTime + "\"Lock\"successfully");
    iso6b(w()).Button15->click(); // "Check Protect"
    QCOMPARE(w().StatusText(0), kTime + " \"Check Lock\"Command Response=0x01(The Byte is locked)");
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("12"));
    iso6b(w()).Button15->click();
    QCOMPARE(w().StatusText(0),
             kTime + " \"Check Lock\"Command Response=0x00(The Byte is unlocked)");

    // A write over the locked byte fails with 0x10 on every tick; the byte keeps its value.
    iso6b(w()).Edit_StartAddress_6B->setText(QStringLiteral("10"));
    iso6b(w()).Edit_WriteData_6B->setText(QStringLiteral("0000"));
    runLoopUntil(iso6b(w()).SpeedButton_Write_6B,
                 kTime + "Command Response=0x10(There is some locked bytes,write fail)");
    iso6b(w()).Button22->click();
    runLoopUntil(iso6b(w()).SpeedButton_Read_6B, kTime + "\"Read\"successfully");
    QCOMPARE(memoLines(iso6b(w()).Memo_DataShow_6B).first(), QStringLiteral("00FE12"));
    QCOMPARE(s->boxes.boxes().size(), std::size_t{1}); // only the question
}

// The operator lists every tag, stops, picks the second and reads it. With VQ_SHOT_DIR set, the
// window is pictured there at the end (docs/18000-6b-at-work.png is made so, under xvfb-run).
void Iso6BSimTest::anotherTargetPickedAfterTheQuery() {
    openOnThePage();
    iso6b(w()).Bycondition_6B->click();
    QVERIFY(waitFor([this] { return iso6b(w()).Edit_ConditionContent_6B->isEnabled(); }));
    QVERIFY(iso6b(w()).Different_6B->isChecked());
    iso6b(w()).Edit_Query_StartAddress_6B->setText(QStringLiteral("8"));
    iso6b(w()).Edit_ConditionContent_6B->setText(QStringLiteral("00"));
    queryUntil(kIds);
    QCOMPARE(iso6b(w()).ComboBox_ID1_6B->currentText(), kIds[0]);

    QVERIFY(waitFor([this] { return iso6b(w()).ComboBox_ID1_6B->isEnabled(); }));
    iso6b(w()).ComboBox_ID1_6B->setCurrentIndex(1);
    runLoopUntil(iso6b(w()).SpeedButton_Read_6B, kTime + "\"Read\"successfully");
    const QStringList lines = memoLines(iso6b(w()).Memo_DataShow_6B);
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines)
        QCOMPARE(line, memoryOf(1).left(24));

    if (const QString dir = qEnvironmentVariable("VQ_SHOT_DIR"); !dir.isEmpty()) {
        QEventLoop loop; // a moment of idle time: the enabling rule has run
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(w().grab().save(QDir(dir).filePath(QStringLiteral("18000-6b-at-work.png"))));
    }
}

QTEST_MAIN(Iso6BSimTest)
#include "test_iso6b_sim.moc"
