// Tags that pass through the reader's field one at a time, as on a conveyor or out of a label
// printer: each is in the field for the dwell time, then gone for good, and the next comes after
// the gap. Time comes from outside, as the time since the conveyor started, so the model keeps
// no clock of its own.
#pragma once

#include "sim/model/gen2_tag.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vq::sim {

inline constexpr std::size_t kMaxConveyorTags = 100000;

class Conveyor {
public:
    using Duration = std::chrono::milliseconds;

    Conveyor(std::vector<Gen2Tag> tags, Duration dwell, Duration gap);

    // Makes `field` hold the tag that is in the field `elapsed` after the start, or none between
    // two tags and after the last. A tag that leaves takes with it what was done to it.
    void advanceTo(Duration elapsed, std::vector<Gen2Tag>& field);

    // Every tag of the conveyor, in the order they pass, as it is now (given the field, which
    // holds the one passing).
    std::vector<Gen2Tag> tags(const std::vector<Gen2Tag>& field) const;

private:
    std::optional<std::size_t> tagAt(Duration elapsed) const;

    std::vector<Gen2Tag> tags_;
    Duration dwell_;
    Duration gap_;
    std::optional<std::size_t> inField_;
};

// count new tags: distinct random TIDs (a serialised class E2 TID), distinct factory EPCs of 96
// bits, blank user memory of 32 words and zero passwords; the same for the same seed.
std::vector<Gen2Tag> conveyorTags(std::size_t count, std::uint64_t seed);

} // namespace vq::sim
