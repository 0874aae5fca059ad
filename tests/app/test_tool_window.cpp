// The window as vq-uhf-tool sets it up from its command line (the program's own set-up step),
// with the recording driver: --log receives the tags the window reads, --all-pages shows every
// tab.
#include "app/app_setup.h"
#include "inventory/read_tags_page.h"
#include "reads/tool_read_log.h"
#include "tests/ui/window_harness.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The controls of the pages this file tests.
namespace {
const vq::inventory::ReadTagsControls& readTags(TfrmUHFReaderdemomain& w) {
    return page<vq::inventory::ReadTagsPage>(w).controls();
}
} // namespace

using vq::fake::Reply;

class ToolWindowTest : public QObject {
    Q_OBJECT
private slots:
    void logReceivesTheTagsRead();
    void allPagesShowsEveryTab_data();
    void allPagesShowsEveryTab();
};

// Sets up the window with a real log file, makes one timer tick by hand with a scripted reply,
// then reads the file back.
void ToolWindowTest::logReceivesTheTagsRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reads.csv"));
    std::string error;
    // Declared before the harness, so the window goes first and the raw pointer from log.get()
    // stays valid for as long as the window exists.
    auto log = vq::reads::ToolReadLog::open(path.toStdString(), error);
    QVERIFY2(log, error.c_str());
    WindowHarness h;
    TfrmUHFReaderdemomain& w = h.w();
    vq::app::ToolOptions options;
    options.logFile = path;
    vq::app::setUpWindow(w, options, log.get());

    arrangeConnection(w).madeCurrent(3);
    // An hour between ticks keeps the timer from firing on its own; the direct call below makes
    // the one tick the test counts on.
    readTags(w).Timer_Test_->setInterval(3600 * 1000);
    readTags(w).SpeedButton_Query->click();
    // The list holds a length byte, 02, and two EPC bytes, E2 00: three bytes in total and one
    // tag, logged as E200.
    vq::fake::script("Inventory_G2", Reply{0x01}
                                         .set("totalLen", std::int64_t{3})
                                         .set("cardNum", std::int64_t{1})
                                         .fill("epcList", {0x02, 0xE2, 0x00}));
    page<vq::inventory::ReadTagsPage>(w).Timer_Test_Timer(readTags(w).Timer_Test_);

    // The log is still open here, so the line must already have reached the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // One line comes before the read; the empty piece after the last newline is dropped.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].endsWith(QStringLiteral(",inventory,3,E200,")), qPrintable(lines[1]));
}

void ToolWindowTest::allPagesShowsEveryTab_data() {
    QTest::addColumn<bool>("allPages");
    QTest::addColumn<QList<bool>>("shown");
    QTest::newRow("default") << false << QList<bool>{true, true, false, false, false};
    QTest::newRow("--all-pages") << true << QList<bool>{true, true, true, true, true};
}

void ToolWindowTest::allPagesShowsEveryTab() {
    QFETCH(bool, allPages);
    QFETCH(QList<bool>, shown);
    WindowHarness h;
    vq::app::ToolOptions options;
    options.allPages = allPages;
    vq::app::setUpWindow(h.w(), options, nullptr);
    QList<bool> tabs;
    // Comparing the whole list also pins the number of tabs to five.
    for (int i = 0; i < shell(h.w()).PageControl1->count(); ++i)
        tabs << shell(h.w()).PageControl1->isTabVisible(i);
    QCOMPARE(tabs, shown);
}

QTEST_MAIN(ToolWindowTest)
#include "test_tool_window.moc"
