// Collects the records of a multi-frame inventory answer into the caller's fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vq::drv {

inline constexpr std::size_t kEpcListSize = 5001;

class InventoryAssembler {
public:
    explicit InventoryAssembler(std::span<std::uint8_t> out) : out_(out) {}

    // Takes the DATA of one inventory frame: a record count, then that many records (length
    // byte L and L bytes). Returns false when the frame does not hold exactly what its count
    // says. Records that no longer fit the buffer are dropped, and every one after them, so the
    // buffer never holds a partial record; the answer is still read to its end.
    bool addFrame(std::span<const std::uint8_t> data);

    std::size_t totalLength() const { return used_; }
    std::size_t records() const { return records_; }
    bool overflowed() const { return overflowed_; }

private:
    std::span<std::uint8_t> out_;
    std::size_t used_ = 0;
    std::size_t records_ = 0;
    bool overflowed_ = false;
};

} // namespace vq::drv
