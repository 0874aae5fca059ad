// Reads per second over the last ten seconds, for the whole field and for every tag. A counter
// must stay cheap and small however fast tags are read, so it keeps one-second buckets instead
// of the reads' times: eleven counts per counter, constant work per read.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace vq::reads {

class SlidingRate {
public:
    using Duration = std::chrono::system_clock::duration;
    static constexpr int kWindowSeconds = 10;

    // A read at `sinceStart` (the time since the stream began, never negative).
    void add(Duration sinceStart);

    // The rate over the window ending at `sinceStart`. The bucket that straddles the start of
    // the window counts in proportion to the part of it inside the window, which is exact for
    // reads spread evenly within a second. Before the stream is ten seconds old, the window is
    // the time since the start.
    double perSecond(Duration sinceStart) const;

private:
    static constexpr int kBuckets = kWindowSeconds + 1;
    std::uint32_t countOf(std::int64_t bucket) const;

    std::array<std::uint32_t, kBuckets> counts_{};
    std::int64_t newest_ = -1; // the second of the newest bucket in use
};

} // namespace vq::reads
