#include "driver/inventory_assembler.h"

#include <algorithm>

namespace vq::drv {

bool InventoryAssembler::addFrame(std::span<const std::uint8_t> data) {
    const auto records = proto::splitInventoryRecords(data, recordSize_);
    if (!records) {
        return false;
    }
    for (const auto& record : *records) {
        if (!overflowed_ && out_.size() - used_ >= record.size()) {
            std::ranges::copy(record, out_.begin() + static_cast<std::ptrdiff_t>(used_));
            used_ += record.size();
            ++records_;
        } else {
            overflowed_ = true;
        }
    }
    return true;
}

} // namespace vq::drv
