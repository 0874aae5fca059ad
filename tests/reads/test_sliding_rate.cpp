#include "reads/sliding_rate.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vq::reads {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

TEST(SlidingRate, NothingReadIsZero) {
    SlidingRate rate;
    EXPECT_EQ(rate.perSecond(0ms), 0);
    EXPECT_EQ(rate.perSecond(25s), 0);
}

TEST(SlidingRate, BeforeTenSecondsTheWindowIsTheTimeSoFar) {
    SlidingRate rate;
    for (int i = 0; i < 5; ++i) { // 0 to 1.2 s
        rate.add(Ms(300 * i));
    }
    EXPECT_DOUBLE_EQ(rate.perSecond(2s), 2.5);
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(9999)), 5 / 9.999);
}

TEST(SlidingRate, SteadyReadingGivesItsRateWhereverTheWindowEnds) {
    SlidingRate rate;
    // Four reads a second, evenly spread, for thirty seconds, looked at every 0.1 s.
    Ms next(125);
    for (Ms now(10000); now <= Ms(30000); now += Ms(100)) {
        for (; next <= now; next += Ms(250)) {
            rate.add(next);
        }
        EXPECT_NEAR(rate.perSecond(now), 4.0, 0.25) << now.count();
    }
}

TEST(SlidingRate, ReadsLeaveTheWindowAfterTenSeconds) {
    SlidingRate rate;
    for (int i = 0; i < 10; ++i) {
        rate.add(Ms(50 + 100 * i)); // ten reads within the first second
    }
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(10000)), 1.0);
    // Half of that second has left the window: five of its reads remain.
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(10500)), 0.5);
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(11000)), 0.0);
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(60000)), 0.0);
}

TEST(SlidingRate, ABucketReusedAfterALongGapStartsFromZero) {
    SlidingRate rate;
    for (int i = 0; i < 7; ++i) {
        rate.add(Ms(500)); // second 0
    }
    rate.add(Ms(99500)); // second 99 shares its bucket with second 0 in the ring
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(99900)), 0.1);
    rate.add(Ms(100500)); // and the buckets in between are empty
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(100900)), 0.2);
}

TEST(SlidingRate, LateReadsCountWhileInsideTheWindow) {
    SlidingRate rate;
    rate.add(Ms(20500));
    rate.add(Ms(15500)); // late, still inside
    rate.add(Ms(5500));  // late, long outside
    EXPECT_DOUBLE_EQ(rate.perSecond(Ms(20900)), 0.2);
}

} // namespace
} // namespace vq::reads
