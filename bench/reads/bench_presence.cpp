// What the presence tracker costs the reading loop per read, with 100,000 tags present (the
// default --max-tags): reads of tags already present (the steady state at a portal), and a
// field where tags keep arriving and departing (a conveyor, every read of a new tag an arrival
// and, past the bound, an eviction). Rounds are built before the clock starts; the figures are
// the tracker's alone, in the process's CPU time (the build machine is shared, and wall time
// would count the others' work), with the wall time beside it. Last, the memory per present tag.
#include "reads/presence_tracker.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

namespace {

using namespace vq::reads;
using Steady = std::chrono::steady_clock;

double cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

constexpr std::size_t kPresent = 100000;
constexpr int kTagsPerRound = 50;

std::string epcOf(std::size_t id) {
    char hex[25];
    std::snprintf(hex, sizeof hex, "E28068940000%012zX", id);
    return hex;
}

Round roundOf(const std::vector<std::size_t>& ids, TimePoint t) {
    Round r;
    r.time = t;
    r.com = 1;
    r.failed = false;
    int index = 0;
    for (std::size_t id : ids) {
        r.reads.push_back({t, 1, ++index, epcOf(id), {}, 1});
    }
    return r;
}

std::size_t heapBytes() {
    return mallinfo2().uordblks;
}

struct Figure {
    double nsPerRead; // CPU time
    double wallNsPerRead;
    std::size_t events;
};

// Feeds the rounds (after `fill` rounds that make the tags present) and times them.
Figure run(PresenceTracker& tracker, const std::vector<Round>& rounds) {
    std::vector<TagEvent> events;
    events.reserve(1 << 16);
    std::size_t reads = 0, made = 0;
    const auto start = Steady::now();
    const double cpuStart = cpuNs();
    for (const Round& r : rounds) {
        tracker.addRound(r, events);
        reads += r.reads.size();
        made += events.size();
        events.clear();
    }
    const double cpu = cpuNs() - cpuStart;
    const double wall = std::chrono::duration<double, std::nano>(Steady::now() - start).count();
    const auto n = static_cast<double>(reads);
    return {cpu / n, wall / n, made};
}

} // namespace

int main() {
    const TimePoint t0 = Clock::now();
    PresenceSettings settings;
    settings.departAfter = std::chrono::hours(24);
    settings.runId = "bench";
    settings.maxTags = kPresent;

    const std::size_t heapBefore = heapBytes();
    PresenceTracker tracker(settings);
    std::vector<TagEvent> events;
    for (std::size_t first = 0; first < kPresent; first += 1000) {
        std::vector<std::size_t> ids;
        for (std::size_t id = first; id < first + 1000; ++id) {
            ids.push_back(id);
        }
        tracker.addRound(roundOf(ids, t0), events);
        events.clear();
    }
    const std::size_t heapAfter = heapBytes();

    // Steady state: 50 reads a round, each of a random present tag, 40,000 rounds.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, kPresent - 1);
    std::vector<Round> steady;
    for (int i = 0; i < 40000; ++i) {
        std::vector<std::size_t> ids;
        for (int k = 0; k < kTagsPerRound; ++k) {
            ids.push_back(pick(rng));
        }
        steady.push_back(roundOf(ids, t0 + std::chrono::milliseconds(10 * (i + 1))));
    }
    const Figure present = run(tracker, steady);

    // Churn: each round 45 reads of present tags and 5 of new ones; at the bound every new tag
    // evicts the one seen longest ago.
    std::vector<Round> churn;
    std::size_t next = kPresent;
    for (int i = 0; i < 40000; ++i) {
        std::vector<std::size_t> ids;
        for (int k = 0; k < kTagsPerRound; ++k) {
            ids.push_back(k < 45 ? next - 1 - pick(rng) % 50000 : next++);
        }
        churn.push_back(
            roundOf(ids, t0 + std::chrono::seconds(500) + std::chrono::milliseconds(10 * (i + 1))));
    }
    const Figure moving = run(tracker, churn);

    // Departures by time: 100,000 tags present, depart-after 5 s, then rounds without them.
    PresenceSettings shortStay = settings;
    shortStay.departAfter = std::chrono::seconds(5);
    PresenceTracker leaving(shortStay);
    for (std::size_t first = 0; first < kPresent; first += 1000) {
        std::vector<std::size_t> ids;
        for (std::size_t id = first; id < first + 1000; ++id) {
            ids.push_back(id);
        }
        leaving.addRound(roundOf(ids, t0), events);
        events.clear();
    }
    events.reserve(kPresent);
    const double departStart = cpuNs();
    leaving.addRound(roundOf({}, t0 + std::chrono::seconds(1)), events);
    leaving.addRound(roundOf({}, t0 + std::chrono::seconds(7)), events);
    const double departNs = cpuNs() - departStart;
    const std::size_t departed = events.size();

    std::printf("presence tracker, %zu tags present, %d reads a round\n", kPresent, kTagsPerRound);
    std::printf(
        "  reads of present tags:             %7.1f ns/read mean CPU (%.1f wall), %zu events\n",
        present.nsPerRead, present.wallNsPerRead, present.events);
    std::printf(
        "  10%% of reads new tags (evictions): %7.1f ns/read mean CPU (%.1f wall), %zu events\n",
        moving.nsPerRead, moving.wallNsPerRead, moving.events);
    std::printf("  %zu tags departing in one round:  %7.1f ns/departure CPU\n", departed,
                departNs / static_cast<double>(departed));
    std::printf("  memory per present tag:            %7.0f bytes\n",
                static_cast<double>(heapAfter - heapBefore) / kPresent);
    return present.nsPerRead < 1000 && moving.nsPerRead < 1000 ? 0 : 1;
}
