#include "reads/iso_time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vq::reads {
namespace {

using std::chrono::system_clock;

system_clock::time_point at(long long ms, long long extraNs = 0) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::milliseconds(ms) + std::chrono::nanoseconds(extraNs)));
}

TEST(IsoTime, UtcWithMillisecondsAtTheEdges) {
    const struct {
        long long ms;
        long long extraNs;
        const char* iso;
        const char* timeOfDay;
    } rows[] = {
        {0, 0, "1970-01-01T00:00:00.000Z", "00:00:00"},
        {1797368645123, 0, "2026-12-15T21:04:05.123Z", "21:04:05"},
        // Sub-millisecond parts are cut, never rounded into the next second or year.
        {1798761599999, 999'999, "2026-12-31T23:59:59.999Z", "23:59:59"},
        {1798761600000, 0, "2027-01-01T00:00:00.000Z", "00:00:00"},
        {1835395199999, 0, "2028-02-28T23:59:59.999Z", "23:59:59"},
        {1835395200000, 0, "2028-02-29T00:00:00.000Z", "00:00:00"},
        {1835395200000 + 86'400'000, 0, "2028-03-01T00:00:00.000Z", "00:00:00"},
        {951825600000, 0, "2000-02-29T12:00:00.000Z", "12:00:00"},
        // 2100 is not a leap year.
        {4107542399999 + 1, 0, "2100-03-01T00:00:00.000Z", "00:00:00"},
        // Before the epoch the day and second still count down correctly.
        {-1, 0, "1969-12-31T23:59:59.999Z", "23:59:59"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(isoUtc(at(r.ms, r.extraNs)), r.iso) << r.ms;
        EXPECT_EQ(timeOfDayUtc(at(r.ms, r.extraNs)), r.timeOfDay) << r.ms;
        // ... and the text back to the millisecond it names.
        EXPECT_EQ(parseIsoUtc(r.iso), at(r.ms)) << r.iso;
    }
}

TEST(IsoTime, OnlyTheWrittenFormOfARealDateIsReadBack) {
    for (const char* text :
         {"", "2026-12-15T21:04:05Z", "2026-12-15T21:04:05.123", "2026-12-15 21:04:05.123Z",
          "2026-02-30T00:00:00.000Z", "2027-02-29T00:00:00.000Z", "2026-12-15T24:00:00.000Z",
          "2026-12-15T21:60:05.123Z", "2026-13-01T00:00:00.000Z", "2026-12-15T21:04:05.12xZ",
          "+026-12-15T21:04:05.123Z"}) {
        EXPECT_FALSE(parseIsoUtc(text).has_value()) << text;
    }
}

} // namespace
} // namespace vq::reads
