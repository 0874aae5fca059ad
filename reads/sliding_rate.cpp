#include "reads/sliding_rate.h"

#include <algorithm>

namespace vq::reads {

namespace {

using std::chrono::seconds;

std::int64_t bucketOf(SlidingRate::Duration t) {
    return std::chrono::floor<seconds>(t).count();
}

} // namespace

void SlidingRate::add(Duration sinceStart) {
    const std::int64_t bucket = std::max<std::int64_t>(bucketOf(sinceStart), 0);
    if (bucket > newest_) {
        // Seconds without reads since the newest bucket start again from zero.
        const std::int64_t stale = std::min<std::int64_t>(bucket - newest_, kBuckets);
        for (std::int64_t b = bucket - stale + 1; b <= bucket; ++b) {
            counts_[static_cast<std::size_t>(b % kBuckets)] = 0;
        }
        newest_ = bucket;
    } else if (newest_ - bucket >= kBuckets) {
        return; // older than anything the window can still see
    }
    ++counts_[static_cast<std::size_t>(bucket % kBuckets)];
}

std::uint32_t SlidingRate::countOf(std::int64_t bucket) const {
    if (bucket < 0 || bucket > newest_ || newest_ - bucket >= kBuckets) {
        return 0;
    }
    return counts_[static_cast<std::size_t>(bucket % kBuckets)];
}

double SlidingRate::perSecond(Duration sinceStart) const {
    using Seconds = std::chrono::duration<double>;
    const double now = std::chrono::duration_cast<Seconds>(sinceStart).count();
    if (now <= 0) {
        return 0;
    }
    const std::int64_t bucket = bucketOf(sinceStart);
    const double intoBucket = now - static_cast<double>(bucket);
    double reads = 0;
    for (int k = 0; k < kWindowSeconds; ++k) {
        reads += countOf(bucket - k);
    }
    reads += countOf(bucket - kWindowSeconds) * (1.0 - intoBucket);
    return reads / std::min(now, static_cast<double>(kWindowSeconds));
}

} // namespace vq::reads
