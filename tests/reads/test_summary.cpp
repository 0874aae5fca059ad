#include "reads/summary.h"

#include <gtest/gtest.h>

namespace vq::reads {
namespace {

using namespace std::chrono_literals;

TEST(Summary, ElapsedTime) {
    const struct {
        Clock::duration elapsed;
        const char* text;
    } rows[] = {{0s, "0.0 s"},
                {9499ms, "9.4 s"},
                {59960ms, "59.9 s"},
                {60s, "1 min 00 s"},
                {3599s, "59 min 59 s"},
                {3600s, "1 h 00 min 00 s"},
                {90061s, "25 h 01 min 01 s"}};
    for (const auto& r : rows) {
        EXPECT_EQ(formatElapsed(r.elapsed), r.text);
    }
}

TEST(Summary, OneLineWithEveryCounter) {
    Snapshot s;
    s.start = TimePoint{};
    s.now = s.start + 10s;
    s.rounds = 12;
    s.failedRounds = 1;
    s.reads = 96;
    s.distinctTags = 8;
    s.reconnections = 0;
    s.readsPerSecond = 9.6;
    EXPECT_EQ(summaryLine(s), "12 rounds (1 failed), 96 reads, 8 distinct tags, 9.6 reads/s, "
                              "10.0 s, 0 reconnections");
    EXPECT_EQ(summaryLine(s, PublishCounts{90, 2, 3, 4}),
              "12 rounds (1 failed), 96 reads, 8 distinct tags, 9.6 reads/s, 10.0 s, "
              "0 reconnections; MQTT: 90 published, 2 dropped, 3 refused, 4 undelivered");
    EXPECT_EQ(summaryLine(s, PublishCounts{90, 2, 3, 4}, PublishCounts{95, 0, 1, 0}),
              "12 rounds (1 failed), 96 reads, 8 distinct tags, 9.6 reads/s, 10.0 s, "
              "0 reconnections; MQTT: 90 published, 2 dropped, 3 refused, 4 undelivered; "
              "HTTP: 95 delivered, 0 dropped, 1 refused, 0 undelivered");
    EXPECT_EQ(summaryLine(s, std::nullopt, PublishCounts{96, 0, 0, 0}),
              "12 rounds (1 failed), 96 reads, 8 distinct tags, 9.6 reads/s, 10.0 s, "
              "0 reconnections; HTTP: 96 delivered, 0 dropped, 0 refused, 0 undelivered");

    Snapshot one;
    one.now = one.start + 1s;
    one.rounds = one.reads = one.distinctTags = one.reconnections = 1;
    one.readsPerSecond = 1;
    EXPECT_EQ(summaryLine(one),
              "1 round (0 failed), 1 read, 1 distinct tag, 1.0 reads/s, 1.0 s, 1 reconnection");
}

} // namespace
} // namespace vq::reads
