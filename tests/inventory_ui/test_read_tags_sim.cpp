// "Read Tags" end to end: the real window and driver against the simulator on a pseudo-terminal,
// driven by the window's own timers.
#include "driver/UHFReader_DLL_Head.h"
#include "inventory/read_tags_page.h"
#include "log/UHFReader_Head.h"
#include "tag_access/tag_access_page.h"
#include "tests/support/sim_process.h"
#include "tests/ui/sim_window.h"
#include "tests/ui/widget_texts.h"
#include "ui/fUHFReaderdemomain.h"
#include "widgets/clock.h"
#include "widgets/message_boxes.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

// The controls of the pages this file tests.
namespace {
const vq::inventory::ReadTagsControls& readTags(TfrmUHFReaderdemomain& w) {
    return page<vq::inventory::ReadTagsPage>(w).controls();
}
const vq::tag_access::TagAccessControls& tabSheet2(TfrmUHFReaderdemomain& w) {
    return page<vq::tag_access::TagAccessPage>(w).controls();
}
} // namespace

namespace {

const QString kTime = QStringLiteral("09:15:02");
constexpr int kGenerous = 30000; // ms; the loops need a fraction of it

struct Tag {
    QString epc;
    QString tid;
    QString shown; // decimal value of TID bytes 7 to 10
};

// EPCs of three lengths; the last is the one the inventory reports last every round.
const QList<Tag> kTags = {
    {"300833B2DDD9014000000001", "E2801105200074A1B2C3D4E5", "1956754115"},
    {"E2000017221101441890", "E2806894200050A3C7E19B42", "1352910817"},
    {"3034257BF400B7800004CB2F5A5A", "E2003412013A02000D5E6F71", "33557854"},
};

// A scenario file with the given tags and a short scan time, so a lost answer costs little.
QString writeScenario(const QTemporaryDir& dir, const QList<Tag>& tags) {
    QStringList gen2;
    for (const Tag& t : tags)
        gen2 << QStringLiteral(R"({"epc": "%1", "tid": "%2"})").arg(t.epc, t.tid);
    const QString path = dir.filePath(QStringLiteral("field.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral(R"({"reader": {"scan_time": 3}, "gen2": [%1]})")
                   .arg(gen2.join(QStringLiteral(", ")))
                   .toUtf8());
    return path;
}

QStringList epcsOf(const QList<Tag>& tags) {
    QStringList epcs;
    for (const Tag& t : tags)
        epcs << t.epc;
    return epcs;
}

} // namespace

class ReadTagsSimTest : public QObject {
    Q_OBJECT
private slots:
    void readTagsListsTheFieldAndReadsTids();
    void faultsNeitherDuplicateNorLoseTags();
};

void ReadTagsSimTest::readTagsListsTheFieldAndReadsTids() {
    QTemporaryDir dir;
    // In field order every round ends on the same tag, which the read loop then follows.
    vq::test::SimProcess sim(
        {"--scenario", writeScenario(dir, kTags).toStdString(), "--fixed-order"});
    SimWindow s;
    TfrmUHFReaderdemomain& w = *s.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    portControls(w).Button2->click(); // "Open USB Port"
    QVERIFY(w.connection().fComReady());
    QCOMPARE(w.PortHandle(), sim.com());

    readTags(w).SpeedButton_Query->click(); // "Read Tags"
    QVERIFY(readTags(w).Timer_Test_->isActive());
    QVERIFY(tabSheet2(w).Timer_G2_Read->isActive());
    const QStringList epcs = epcsOf(kTags);
    QTRY_COMPARE_WITH_TIMEOUT(column(named<QTreeWidget>(w, "ListView_EPC"), 1), epcs, kGenerous);
    for (QComboBox* list : page<vq::tag_access::TagAccessPage>(w).epcLists())
        QCOMPARE(items(list), epcs);
    QCOMPARE(tabSheet2(w).ComboBox_EPC2->currentText(), kTags.last().epc);

    // The read loop follows the tag reported last.
    QTRY_VERIFY_WITH_TIMEOUT(memoLines(readTags(w).Memo_DataShow).size() >= 2, kGenerous);
    const QStringList read = memoLines(readTags(w).Memo_DataShow);
    QCOMPARE(QSet<QString>(read.begin(), read.end()), QSet<QString>{kTags.last().shown});
    QCOMPARE(readTags(w).Edit1->text(), kTags.last().shown);
    readTags(w).Button6->click(); // "Copy to Clipboard"
    QCOMPARE(QGuiApplication::clipboard()->text(), kTags.last().shown);

    // Releasing "Read Tags" stops the inventory only.
    readTags(w).SpeedButton_Query->click();
    QCOMPARE(w.StatusText(0), kTime + "\"Exit Query\"successfully");
    QVERIFY(!readTags(w).Timer_Test_->isActive());
    QVERIFY(tabSheet2(w).SpeedButton_Read_G2->isChecked());
    const qsizetype linesAtStop = memoLines(readTags(w).Memo_DataShow).size();
    QTRY_VERIFY_WITH_TIMEOUT(memoLines(readTags(w).Memo_DataShow).size() >= linesAtStop + 2,
                             kGenerous);
    QCOMPARE(column(named<QTreeWidget>(w, "ListView_EPC"), 1), epcs);

    // With the inventory stopped the selection stays where it is put: every tag's TID reads.
    for (int i = 0; i < kTags.size(); ++i) {
        tabSheet2(w).ComboBox_EPC2->setCurrentIndex(i);
        QTRY_COMPARE_WITH_TIMEOUT(readTags(w).Edit1->text(), kTags[i].shown, kGenerous);
    }
    QVERIFY(memoLines(readTags(w).Memo_DataShow).contains(kTags.first().shown));

    // Leaving the page stops both loops.
    QTabBar* bar = shell(w).PageControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QVERIFY(!tabSheet2(w).Timer_G2_Read->isActive());
    QVERIFY(!tabSheet2(w).SpeedButton_Read_G2->isChecked());
    QVERIFY(!readTags(w).Timer_Test_->isActive());
    QVERIFY(s.boxes.boxes().empty());
}

void ReadTagsSimTest::faultsNeitherDuplicateNorLoseTags() {
    QList<Tag> field = kTags;
    for (int i = 0; i < 7; ++i)
        field << Tag{QStringLiteral("3000AABBCCDDEEFF000000%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("E280110520000000000000%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("0")};
    QTemporaryDir dir;
    vq::test::SimProcess sim({"--scenario", writeScenario(dir, field).toStdString(), "--fault-rate",
                              "0.2", "--seed", "5"});
    SimWindow s;
    TfrmUHFReaderdemomain& w = *s.window;

    // The opening exchange may meet a fault too; the operator would press again.
    for (int attempt = 0; attempt < 5 && !w.connection().fComReady(); ++attempt)
        portControls(w).Button2->click();
    QVERIFY(w.connection().fComReady());
    s.boxes.clear(); // the failed attempts' messages

    // What each tick of either loop left on the status line.
    QStringList lines;
    const auto note = [&] { lines << w.StatusText(0); };
    connect(readTags(w).Timer_Test_, &QTimer::timeout, this, note);
    connect(tabSheet2(w).Timer_G2_Read, &QTimer::timeout, this, note);

    const QSet<QString> ordinary = {"01", "02", "03", "04", "FB"};
    const QRegularExpression report(QStringLiteral("^09:15:02Command Response=0x([0-9A-F]{2})"));
    const auto faultLines = [&] {
        QStringList faults;
        for (const QString& line : lines) {
            const auto m = report.match(line);
            if (m.hasMatch() && !ordinary.contains(m.captured(1)))
                faults << line;
        }
        return faults;
    };

    readTags(w).SpeedButton_Query->click();
    const QStringList fieldEpcs = epcsOf(field);
    const QSet<QString> expected(fieldEpcs.begin(), fieldEpcs.end());
    // Until every tag was seen, faults of several kinds were met, and reads got through too.
    QTRY_VERIFY_WITH_TIMEOUT(named<QTreeWidget>(w, "ListView_EPC")->topLevelItemCount() >=
                                     field.size() &&
                                 faultLines().size() >= 10 && !readTags(w).Edit1->text().isEmpty(),
                             4 * kGenerous);

    const QStringList listed = column(named<QTreeWidget>(w, "ListView_EPC"), 1);
    QCOMPARE(listed.size(), field.size());
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()), expected);
    for (QComboBox* list : page<vq::tag_access::TagAccessPage>(w).epcLists())
        QCOMPARE(items(list), listed);

    // The status line carried the driver's codes with their texts; the loops kept running.
    for (const QString& line : faultLines()) {
        const auto code =
            static_cast<std::uint8_t>(report.match(line).captured(1).toUInt(nullptr, 16));
        QCOMPARE(line, kTime + "Command Response=0x" + report.match(line).captured(1) + "(" +
                           QString::fromStdString(vq::ReturnCodeText(code)) + ")");
    }
    QVERIFY(readTags(w).Timer_Test_->isActive());
    QVERIFY(tabSheet2(w).Timer_G2_Read->isActive());
    QVERIFY(tabSheet2(w).SpeedButton_Read_G2->isChecked());
    QVERIFY2(s.boxes.boxes().empty(), qPrintable(s.boxes.texts().join(" | ")));
}

QTEST_MAIN(ReadTagsSimTest)
#include "test_read_tags_sim.moc"
