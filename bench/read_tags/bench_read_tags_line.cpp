// "Read Tags" against the simulator at the pace of a real 57600 bit/s line: sightings per second
// reaching ListView_EPC compared with what the line can carry, and the CPU the tool uses
// meanwhile. Prints figures; asserts nothing.
#include "driver/UHFReader_DLL_Head.h"
#include "inventory/read_tags_page.h"
#include "sim_process.h"
#include "tests/ui/window_state.h"
#include "ui/fUHFReaderdemomain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// The controls of the pages this file tests.
namespace {
const vq::inventory::ReadTagsControls& readTags(TfrmUHFReaderdemomain& w) {
    return page<vq::inventory::ReadTagsPage>(w).controls();
}
} // namespace

namespace {

constexpr int kTags = 200;
constexpr int kMeasureMs = 15000;
constexpr double kByteSeconds = 10.0 / 57600.0; // 8N1
constexpr int kRequestFrame = 7;                // a request without data
constexpr int kReplyFrame = 8;                  // a reply without data
constexpr int kMaxReplyData = 249;

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sightings so far: the sum of the "Times" column.
long long sightings(const QTreeWidget* list) {
    long long sum = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        sum += list->topLevelItem(i)->text(3).toLongLong();
    return sum;
}

// Bytes on the line for one inventory of the listed tags: the request, then the records packed
// into as few reply frames as fit (a record never straddles two frames).
int inventoryWireBytes(const QTreeWidget* list) {
    int bytes = kRequestFrame;
    int frameData = 1; // the record count
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const int record = 1 + static_cast<int>(list->topLevelItem(i)->text(1).size() / 2);
        if (frameData + record > kMaxReplyData) {
            bytes += kReplyFrame + frameData;
            frameData = 1;
        }
        frameData += record;
    }
    return bytes + kReplyFrame + frameData;
}

// Bytes on the line for one read of words words of a tag with an EPC of epcBytes.
int readWireBytes(int epcBytes, int words) {
    return kRequestFrame + 11 + epcBytes + kReplyFrame + 2 * words;
}

double cpuSeconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc/<pid>/stat (fields 14 and 15).
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vq::test::SimProcess sim({"--line-rate", "--tags", std::to_string(kTags), "--seed", "1"});

    TfrmUHFReaderdemomain w;
    w.show();
    portControls(w).Button2->click(); // "Open USB Port"
    if (!w.connection().fComReady()) {
        std::fprintf(stderr, "bench_read_tags_line: the simulator's port did not open\n");
        return 1;
    }
    int inventories = 0;
    QObject::connect(readTags(w).Timer_Test_, &QTimer::timeout, &w, [&] { ++inventories; });

    readTags(w).SpeedButton_Query->click(); // "Read Tags"
    if (!waitUntil(
            [&] { return named<QTreeWidget>(w, "ListView_EPC")->topLevelItemCount() >= kTags; },
            30000)) {
        std::fprintf(stderr, "bench_read_tags_line: only %d of %d tags listed\n",
                     named<QTreeWidget>(w, "ListView_EPC")->topLevelItemCount(), kTags);
        return 1;
    }

    const long long sightingsBefore = sightings(named<QTreeWidget>(w, "ListView_EPC"));
    const int inventoriesBefore = inventories;
    const int readsBefore = readTags(w).Memo_DataShow->blockCount();
    const double cpuBefore = cpuSeconds();
    const double simCpuBefore = processCpuSeconds(sim.pid());
    QElapsedTimer clock;
    clock.start();
    runFor(kMeasureMs);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const double simCpu = processCpuSeconds(sim.pid()) - simCpuBefore;
    const long long seen = sightings(named<QTreeWidget>(w, "ListView_EPC")) - sightingsBefore;
    const int reads = readTags(w).Memo_DataShow->blockCount() - readsBefore;
    const int ticks = inventories - inventoriesBefore;

    const int roundBytes = inventoryWireBytes(named<QTreeWidget>(w, "ListView_EPC"));
    const double roundSeconds = roundBytes * kByteSeconds;
    const double limit = kTags / roundSeconds;
    const double tagsPerSecond = static_cast<double>(seen) / seconds;
    const int epcBytes =
        static_cast<int>(named<QComboBox>(w, "ComboBox_EPC2")->currentText().size() / 2);
    const double readShare = reads * readWireBytes(epcBytes, 12) * kByteSeconds / seconds;

    std::printf("\"Read Tags\", %d tags, simulator at 57600 bit/s line rate, %.1f s measured\n",
                kTags, seconds);
    std::printf("  inventory ticks %d, sightings %lld, TID reads %d (%.1f/s)\n", ticks, seen, reads,
                reads / seconds);
    std::printf("  one inventory on the wire: %d bytes = %.1f ms -> limit %.1f tags/s\n",
                roundBytes, 1000 * roundSeconds, limit);
    std::printf("  tags/s reaching the list: %.1f = %.3f of the wire limit (goal >= 0.8)\n",
                tagsPerSecond, tagsPerSecond / limit);
    std::printf("  line time taken by the TID reads: %.3f; inventory share left: %.3f\n", readShare,
                1 - readShare);
    std::printf("  CPU of the tool process: %.3f s = %.1f%% of one core; of the simulator "
                "%.1f%%\n",
                cpu, 100 * cpu / seconds, 100 * simCpu / seconds);

    shell(w).PageControl1->setCurrentIndex(1);
    w.PageControl1Change(shell(w).PageControl1); // stop both loops before the port goes
    CloseSpecComPort(w.PortHandle());
    return 0;
}
