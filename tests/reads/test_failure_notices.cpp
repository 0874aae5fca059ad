// When failed rounds are said on standard error: the first at once, the same failure again at
// growing intervals, another failure at once, and the end of the run of failures.
#include "reads/failure_notices.h"

#include <gtest/gtest.h>

#include <optional>

namespace vq::reads {
namespace {

using namespace std::chrono_literals;
using Say = FailureNotices::Say;

TEST(FailureNotices, AFailureThatGoesOnIsSaidAtGrowingIntervals) {
    const FailureNotices::Clock::time_point t0{};
    struct Step {
        std::chrono::milliseconds at;
        std::optional<std::uint8_t> failure; // nothing: the round succeeded
        Say say;
        std::uint64_t failedInARow;
    };
    const Step steps[] = {
        {0ms, 0x30, Say::Failed, 1},
        {200ms, 0x30, Say::Nothing, 2},
        {9800ms, 0x30, Say::Nothing, 3},
        {10s, 0x30, Say::StillFailing, 4}, // 10 s after the first notice
        {29s, 0x30, Say::Nothing, 5},
        {30s, 0x30, Say::StillFailing, 6}, // then 20 s
        {69s, 0x30, Say::Nothing, 7},
        {70s, 0x30, Say::StillFailing, 8}, // then 40 s
        {71s, 0x31, Say::Failed, 9},       // another result: at once, the intervals anew
        {80s, 0x31, Say::Nothing, 10},     // the same again: the next repeat is due at 81 s
        {81s, 0x31, Say::StillFailing, 11},
        {82s, std::nullopt, Say::Recovered, 11},
        {83s, std::nullopt, Say::Nothing, 0},
        {84s, 0x30, Say::Failed, 1}, // a new run of failures starts from the beginning
    };
    FailureNotices notices;
    for (const Step& step : steps) {
        const auto now = t0 + step.at;
        const auto n = step.failure ? notices.failed(now, *step.failure) : notices.succeeded(now);
        SCOPED_TRACE(step.at.count());
        EXPECT_EQ(n.say, step.say);
        EXPECT_EQ(n.failedInARow, step.failedInARow);
    }
}

// An overnight loss: a round every 200 ms for 10 hours gives a handful of lines, the intervals
// ending at an hour.
TEST(FailureNotices, AnOvernightLossStaysAHandfulOfLines) {
    FailureNotices notices;
    const FailureNotices::Clock::time_point t0{};
    int lines = 0;
    std::chrono::milliseconds last{}, longest{};
    for (auto at = 0ms; at < 10h; at += 200ms) {
        if (notices.failed(t0 + at, 0x30).say != Say::Nothing) {
            ++lines;
            longest = std::max(longest, at - last);
            last = at;
        }
    }
    EXPECT_LE(lines, 20);
    EXPECT_EQ(longest, FailureNotices::kLongestRepeat);
    const auto back = notices.succeeded(t0 + 10h);
    EXPECT_EQ(back.say, Say::Recovered);
    EXPECT_EQ(back.failingFor, 10h);
}

} // namespace
} // namespace vq::reads
