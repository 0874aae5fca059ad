// "Read Tags" in the window with the recording driver: how long one inventory answer of 100
// records takes to reach the tag list and the six EPC lists when they already hold 10, 1,000 and
// 10,000 tags, and what "Tags read" costs in time and memory on the way to 100,000 lines.
// Prints figures; asserts nothing.
#include "inventory/read_tags_page.h"
#include "tag_access/tag_access_page.h"
#include "tests/fake_driver/fake_driver.h"
#include "tests/ui/window_state.h"
#include "ui/fUHFReaderdemomain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

using Clock = std::chrono::steady_clock;
using vq::fake::Bytes;
using vq::fake::Reply;

constexpr int kRecords = 100;
constexpr int kNewPerAnswer = 30;
constexpr std::size_t kFieldTags = 10;
constexpr int kWarmUpTicks = 5;
constexpr int kSamples = 60;
constexpr int kMemoLines = 100000;
constexpr int kHour = 3600 * 1000;

// 12-byte EPCs, as most tags carry.
Bytes epcFor(std::uint64_t id) {
    Bytes epc = {0xE2, 0x80, 0x11, 0x00};
    for (int shift = 56; shift >= 0; shift -= 8)
        epc.push_back(static_cast<std::uint8_t>(id >> shift));
    return epc;
}

Reply answerOf(const std::vector<std::uint64_t>& ids) {
    Bytes list;
    for (const std::uint64_t id : ids) {
        const Bytes epc = epcFor(id);
        list.push_back(static_cast<std::uint8_t>(epc.size()));
        list.insert(list.end(), epc.begin(), epc.end());
    }
    return Reply{0x01}
        .set("totalLen", static_cast<std::int64_t>(list.size()))
        .set("cardNum", static_cast<std::int64_t>(ids.size()))
        .fill("epcList", list);
}

double medianMs(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One inventory tick with the answer given, then the events it left (layout, repaints).
double timedTick(TfrmUHFReaderdemomain& w, const std::vector<std::uint64_t>& ids) {
    vq::fake::script("Inventory_G2", answerOf(ids));
    const auto start = Clock::now();
    page<vq::inventory::ReadTagsPage>(w).Timer_Test_Timer(readTags(w).Timer_Test_);
    QCoreApplication::processEvents();
    return ms(Clock::now() - start);
}

// "Read Tags" pressed anew (lists cleared), then the lists filled with tags 0 .. count-1.
void restartWith(TfrmUHFReaderdemomain& w, std::size_t count) {
    vq::fake::reset();
    if (readTags(w).SpeedButton_Query->isChecked())
        readTags(w).SpeedButton_Query->click();
    readTags(w).SpeedButton_Query->click();
    for (std::size_t first = 0; first < count; first += kRecords) {
        std::vector<std::uint64_t> ids;
        for (std::size_t id = first; id < std::min(count, first + kRecords); ++id)
            ids.push_back(id);
        vq::fake::script("Inventory_G2", answerOf(ids));
        page<vq::inventory::ReadTagsPage>(w).Timer_Test_Timer(readTags(w).Timer_Test_);
    }
    QCoreApplication::processEvents();
}

struct ListFigures {
    double knownMs;   // 100 records of tags already listed
    double growingMs; // 70 listed, 30 new
};

// A field of kFieldTags tags, listed at random places, answers tick after tick, so every answer
// does the same work whatever the list holds. After a few warm-up ticks (the fill just before
// has pushed everything out of the caches), one answer with only the field's tags and one with
// 30 tags seen for the first time are timed.
ListFigures measureLists(TfrmUHFReaderdemomain& w, std::size_t tags, std::mt19937_64& rng) {
    std::uniform_int_distribution<std::uint64_t> listed(0, tags - 1);
    std::vector<double> known, growing;
    std::uint64_t nextNew = 1'000'000'000;
    for (int s = 0; s < kSamples; ++s) {
        restartWith(w, tags);
        std::vector<std::uint64_t> field(kFieldTags);
        for (auto& id : field)
            id = listed(rng);
        const auto answerWith = [&](int fieldRecords, int newRecords) {
            std::vector<std::uint64_t> ids;
            for (int i = 0; i < fieldRecords; ++i)
                ids.push_back(field[static_cast<std::size_t>(i) % field.size()]);
            for (int i = 0; i < newRecords; ++i)
                ids.push_back(nextNew++);
            std::shuffle(ids.begin(), ids.end(), rng);
            return ids;
        };
        for (int i = 0; i < kWarmUpTicks; ++i)
            timedTick(w, answerWith(kRecords, 0));
        known.push_back(timedTick(w, answerWith(kRecords, 0)));
        growing.push_back(timedTick(w, answerWith(kRecords - kNewPerAnswer, kNewPerAnswer)));
    }
    return {medianMs(known), medianMs(growing)};
}

long rssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// 12 TID words whose bytes 7 to 10 hold value.
Bytes tidWords(std::uint32_t value) {
    Bytes tid = {0xE2, 0x80, 0x11, 0x05, 0x20, 0x00};
    for (int shift = 24; shift >= 0; shift -= 8)
        tid.push_back(static_cast<std::uint8_t>(value >> shift));
    tid.resize(24, 0);
    return tid;
}

void measureMemo(TfrmUHFReaderdemomain& w) {
    vq::fake::reset();
    readTags(w).Memo_DataShow->clear();
    if (!tabSheet2(w).SpeedButton_Read_G2->isChecked())
        tabSheet2(w).SpeedButton_Read_G2->click();
    QCoreApplication::processEvents();
    const long rssBefore = rssKiB();
    std::mt19937 rng(7);
    std::vector<double> blockMs;
    constexpr int kBlock = 1000;
    for (int done = 0; done < kMemoLines; done += kBlock) {
        vq::fake::reset(); // the recording driver keeps every call: keep it out of the figure
        for (int i = 0; i < kBlock; ++i)
            vq::fake::script("ReadCard_G2", Reply{0}.fill("data", tidWords(rng())));
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            page<vq::tag_access::TagAccessPage>(w).Timer_G2_ReadTimer(tabSheet2(w).Timer_G2_Read);
            QCoreApplication::processEvents(); // scroll and repaint as the loop's ticks would
        }
        blockMs.push_back(ms(Clock::now() - start) / kBlock);
    }
    vq::fake::reset();
    const long rssAfter = rssKiB();
    std::printf("\n\"Tags read\" to %d lines (one read tick each, window shown):\n",
                readTags(w).Memo_DataShow->blockCount());
    std::printf("  per tick: first 1,000 %.4f ms, last 1,000 %.4f ms (ratio %.2f)\n",
                blockMs.front(), blockMs.back(), blockMs.back() / blockMs.front());
    std::printf("  RSS before %ld KiB, after %ld KiB: +%.1f MiB, %.0f bytes per line\n", rssBefore,
                rssAfter, (rssAfter - rssBefore) / 1024.0,
                1024.0 * static_cast<double>(rssAfter - rssBefore) / kMemoLines);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TfrmUHFReaderdemomain w;
    w.show();
    // The benchmark ticks by hand; the timers must never fire on their own.
    readTags(w).Timer_Test_->setInterval(kHour);
    tabSheet2(w).Timer_G2_Read->setInterval(kHour);
    QCoreApplication::processEvents();

    std::mt19937_64 rng(1);
    std::printf("One inventory answer of %d records into ListView_EPC and the six EPC lists\n"
                "(tick plus the events it leaves; median of %d):\n",
                kRecords, kSamples);
    std::printf("(a field of %zu listed tags answers every tick; 5 warm-up ticks)\n", kFieldTags);
    std::printf("%12s %16s %22s\n", "tags listed", "all known (ms)", "70 known, 30 new (ms)");
    std::vector<ListFigures> rows;
    for (const std::size_t tags : {std::size_t{10}, std::size_t{1000}, std::size_t{10000}}) {
        rows.push_back(measureLists(w, tags, rng));
        std::printf("%12zu %16.4f %22.4f\n", tags, rows.back().knownMs, rows.back().growingMs);
    }
    std::printf("ratio 10,000 / 10: all known %.2f, with new tags %.2f (goal <= 1.5)\n",
                rows[2].knownMs / rows[0].knownMs, rows[2].growingMs / rows[0].growingMs);

    measureMemo(w);
    return 0;
}
