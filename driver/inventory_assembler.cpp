#include "driver/inventory_assembler.h"

#include <algorithm>

namespace vq::drv {

bool InventoryAssembler::addFrame(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        return false;
    }
    const std::size_t count = data[0];
    // Check the whole frame before taking anything from it: a frame that lies about its
    // records is refused as a unit.
    std::size_t pos = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= data.size() || data.size() - pos - 1 < data[pos]) {
            return false;
        }
        pos += 1 + std::size_t{data[pos]};
    }
    if (pos != data.size()) {
        return false;
    }
    pos = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t recordSize = 1 + std::size_t{data[pos]};
        if (!overflowed_ && out_.size() - used_ >= recordSize) {
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(pos), recordSize,
                        out_.begin() + static_cast<std::ptrdiff_t>(used_));
            used_ += recordSize;
            ++records_;
        } else {
            overflowed_ = true;
        }
        pos += recordSize;
    }
    return true;
}

} // namespace vq::drv
