/*
 * Works out from the elapsed time which tag of a list is in the field, and keeps the field in step
 * with it. advanceTo asks tagAt for the index, saves the leaving tag's state back into tags_ and
 * puts in a copy of the next. While a tag passes, the field's copy is the current one, so callers
 * hand in the same field vector each time.
 */
#include "sim/model/conveyor.h"

#include "sim/model/population.h"

#include <stdexcept>

namespace vq::sim {

Conveyor::Conveyor(std::vector<Gen2Tag> tags, Duration dwell, Duration gap)
    : tags_(std::move(tags)), dwell_(dwell), gap_(gap) {
    if (dwell_ <= Duration::zero() || gap_ < Duration::zero()) {
        throw std::invalid_argument("a conveyor needs a dwell time and a gap that is not negative");
    }
}

std::optional<std::size_t> Conveyor::tagAt(Duration elapsed) const {
    if (elapsed < Duration::zero()) {
        return std::nullopt;
    }
    const auto period = dwell_ + gap_;
    const auto index = static_cast<std::size_t>(elapsed / period);
    // With a dwell of 300 ms and a gap of 200 ms, 750 ms is 250 ms into period 1, so tag 1; 850 ms
    // falls in the gap and gives none.
    if (index >= tags_.size() || elapsed % period >= dwell_) {
        return std::nullopt;
    }
    return index;
}

void Conveyor::advanceTo(Duration elapsed, std::vector<Gen2Tag>& field) {
    const auto now = tagAt(elapsed);
    // While the same tag passes, the field is left alone, so changes made to the tag there
    // survive.
    if (now == inField_) {
        return;
    }
    if (inField_ && !field.empty()) {
        tags_[*inField_] = field.front();
    }
    field.clear();
    if (now) {
        field.push_back(tags_[*now]);
    }
    inField_ = now;
}

std::vector<Gen2Tag> Conveyor::tags(const std::vector<Gen2Tag>& field) const {
    std::vector<Gen2Tag> all = tags_;
    if (inField_ && !field.empty()) {
        all[*inField_] = field.front();
    }
    return all;
}

std::vector<Gen2Tag> conveyorTags(std::size_t count, std::uint64_t seed) {
    if (count > kMaxConveyorTags) {
        throw std::invalid_argument("too many conveyor tags");
    }
    // A factory EPC of the kind inlays ship with: the chip maker's prefix and a number.
    return distinctRandomTags(count, seed, {0xE2, 0x80, 0x68, 0x94},
                              {0xE2, 0x80, 0x68, 0x94, 0x20, 0x00});
}

} // namespace vq::sim
