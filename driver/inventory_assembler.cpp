#include "driver/inventory_assembler.h"

#include <algorithm>

namespace vq::drv {

InventoryAssembler::Take InventoryAssembler::addFrame(std::span<const std::uint8_t> data) {
    const auto payload = proto::splitInventoryRecords(data, recordSize_);
    if (!payload) {
        return Take::Malformed;
    }
    if (payload->frameIndex != nextIndex_) {
        return Take::OutOfOrder;
    }
    ++nextIndex_;
    for (const auto& record : payload->records) {
        if (!overflowed_ && out_.size() - used_ >= record.size()) {
            std::ranges::copy(record, out_.begin() + static_cast<std::ptrdiff_t>(used_));
            used_ += record.size();
            ++records_;
        } else {
            overflowed_ = true;
        }
    }
    return Take::Ok;
}

} // namespace vq::drv
