// The 18000-6B query in the window with the recording driver: how long one query tick takes when
// the ID list (and ComboBox_ID1_6B) already holds 10, 1,000 and 10,000 IDs. Ticks of both modes
// are timed: query by one answering an ID already listed, query by condition answering 100 IDs
// already listed, and 100 IDs of which 30 are new; with the page hidden (as the window opens)
// and on screen (as under --all-pages). Prints figures; asserts nothing.
#include "iso6b/iso6b_page.h"
#include "tests/fake_driver/fake_driver.h"
#include "tests/ui/window_state.h"
#include "ui/fUHFReaderdemomain.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

// The controls of the pages this file tests.
namespace {
const vq::iso6b::Iso6bControls& iso6b(TfrmUHFReaderdemomain& w) {
    return page<vq::iso6b::Iso6bPage>(w).controls();
}
} // namespace

namespace {

using Clock = std::chrono::steady_clock;
using vq::fake::Bytes;
using vq::fake::Reply;

constexpr int kAnswerIds = 100;
constexpr int kNewPerAnswer = 30;
constexpr std::size_t kFieldIds = 10;
constexpr std::size_t kFillBatch = 625; // the most one answer can carry
constexpr int kWarmUpTicks = 5;
constexpr int kSamples = 40;
constexpr int kHour = 3600 * 1000;

Bytes idBytes(std::uint64_t id) {
    Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(id >> shift));
    return bytes;
}

std::uint64_t idOf(std::uint64_t n) {
    return 0xE004010000000000ull | n;
}

Reply conditionAnswer(const std::vector<std::uint64_t>& ids) {
    Bytes list;
    for (const std::uint64_t id : ids) {
        const Bytes b = idBytes(idOf(id));
        list.insert(list.end(), b.begin(), b.end());
    }
    return Reply{0x15}.set("cardNum", static_cast<std::int64_t>(ids.size())).fill("idList", list);
}

double medianMs(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One query tick with the reply given, then the events it left (layout, repaints).
double timedTick(TfrmUHFReaderdemomain& w, const char* function, Reply reply) {
    vq::fake::reset(); // the recording driver keeps every call: keep that out of the figure
    vq::fake::script(function, std::move(reply));
    const auto start = Clock::now();
    page<vq::iso6b::Iso6bPage>(w).Timer_G2_Timer(iso6b(w).Timer_Test_6B);
    QCoreApplication::processEvents();
    return ms(Clock::now() - start);
}

// The query pressed anew (list cleared), then the list filled with IDs 0 .. count-1.
void restartWith(TfrmUHFReaderdemomain& w, std::size_t count) {
    vq::fake::reset();
    iso6b(w).Bycondition_6B->setChecked(true);
    if (iso6b(w).SpeedButton_Query_6B->isChecked())
        iso6b(w).SpeedButton_Query_6B->click();
    iso6b(w).SpeedButton_Query_6B->click();
    for (std::size_t first = 0; first < count; first += kFillBatch) {
        std::vector<std::uint64_t> ids;
        for (std::size_t id = first; id < std::min(count, first + kFillBatch); ++id)
            ids.push_back(id);
        vq::fake::script("inventory2_6B", conditionAnswer(ids));
        page<vq::iso6b::Iso6bPage>(w).Timer_G2_Timer(iso6b(w).Timer_Test_6B);
    }
    QCoreApplication::processEvents();
}

struct Figures {
    double byOneMs;   // query by one, an ID already listed
    double knownMs;   // query by condition, 100 listed IDs
    double growingMs; // query by condition, 70 listed IDs and 30 new
};

// A field of kFieldIds IDs, listed at random places, answers tick after tick, so every tick does
// the same work whatever the list holds; a few warm-up ticks come first (the fill just before
// has pushed everything out of the caches).
Figures measure(TfrmUHFReaderdemomain& w, std::size_t listed, std::mt19937_64& rng) {
    std::uniform_int_distribution<std::uint64_t> pick(0, listed - 1);
    std::vector<double> byOne, known, growing;
    std::uint64_t nextNew = 1'000'000'000;
    for (int s = 0; s < kSamples; ++s) {
        restartWith(w, listed);
        std::vector<std::uint64_t> field(kFieldIds);
        for (auto& id : field)
            id = pick(rng);
        const auto answer = [&](int known, int fresh) {
            std::vector<std::uint64_t> ids;
            for (int i = 0; i < known; ++i)
                ids.push_back(field[static_cast<std::size_t>(i) % field.size()]);
            for (int i = 0; i < fresh; ++i)
                ids.push_back(nextNew++);
            std::shuffle(ids.begin(), ids.end(), rng);
            return conditionAnswer(ids);
        };
        for (int i = 0; i < kWarmUpTicks; ++i)
            timedTick(w, "inventory2_6B", answer(kAnswerIds, 0));
        known.push_back(timedTick(w, "inventory2_6B", answer(kAnswerIds, 0)));
        growing.push_back(
            timedTick(w, "inventory2_6B", answer(kAnswerIds - kNewPerAnswer, kNewPerAnswer)));

        iso6b(w).Byone_6B->setChecked(true);
        const Bytes one = idBytes(idOf(field[0]));
        for (int i = 0; i < kWarmUpTicks; ++i)
            timedTick(w, "Inventory_6B", Reply{0}.fill("id", one));
        byOne.push_back(timedTick(w, "Inventory_6B", Reply{0}.fill("id", one)));
    }
    return {medianMs(byOne), medianMs(known), medianMs(growing)};
}

void table(TfrmUHFReaderdemomain& w, std::mt19937_64& rng) {
    std::printf("%12s %14s %22s %26s\n", "IDs listed", "by one (ms)", "condition, 100 (ms)",
                "condition, 70 + 30 new (ms)");
    const std::size_t sizes[] = {10, 1000, 10000};
    std::vector<Figures> rows;
    for (const std::size_t n : sizes) {
        rows.push_back(measure(w, n, rng));
        std::printf("%12zu %14.4f %22.4f %26.4f\n", n, rows.back().byOneMs, rows.back().knownMs,
                    rows.back().growingMs);
    }
    std::printf("ratio 10,000 / 10 IDs: %.2f, %.2f, %.2f (goal <= 1.5)\n",
                rows.back().byOneMs / rows.front().byOneMs,
                rows.back().knownMs / rows.front().knownMs,
                rows.back().growingMs / rows.front().growingMs);
    // With 10 IDs the rows a tick changes are the first ones, on screen when the page is, and
    // get repainted; among 1,000 or 10,000 they seldom are. These two compare like with like.
    std::printf("ratio 10,000 / 1,000 IDs: %.2f, %.2f, %.2f\n",
                rows.back().byOneMs / rows[1].byOneMs, rows.back().knownMs / rows[1].knownMs,
                rows.back().growingMs / rows[1].growingMs);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TfrmUHFReaderdemomain w;
    w.show();
    // The benchmark ticks by hand; the timer must never fire on its own.
    iso6b(w).Timer_Test_6B->setInterval(kHour);
    QCoreApplication::processEvents();

    std::mt19937_64 rng(1);
    std::printf("One 6B query tick into ListView_ID_6B and ComboBox_ID1_6B\n"
                "(tick plus the events it leaves; median of %d, %d warm-up ticks each)\n",
                kSamples, kWarmUpTicks);
    std::printf("\nPage hidden, as the window opens:\n");
    table(w, rng);
    // On screen the list view lays out and repaints what a change touches.
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_6B);
    QCoreApplication::processEvents();
    std::printf("\nPage on screen (--all-pages):\n");
    table(w, rng);
    return 0;
}
