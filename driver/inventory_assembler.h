// Collects the records of a multi-frame inventory answer into the caller's fixed buffer.
#pragma once

#include "protocol/messages.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vq::drv {

class InventoryAssembler {
public:
    // recordSize: 0 for Gen2 records (a length byte, then that many EPC bytes),
    // proto::kIso6bIdBytes for 18000-6B IDs. Records are copied as they come, back to back.
    InventoryAssembler(std::span<std::uint8_t> out, std::size_t recordSize)
        : out_(out), recordSize_(recordSize) {}

    enum class Take { Ok, Malformed, OutOfOrder };
    // Takes the DATA of one inventory frame: its index in the answer, a record count, then that
    // many records. Malformed when the frame does not hold exactly what its count says,
    // OutOfOrder when its index is not the next one (a frame before it was lost); nothing of it
    // is taken then. Records that no longer fit the buffer are dropped, and every one after
    // them, so the buffer never holds a partial record; the answer is still read to its end.
    Take addFrame(std::span<const std::uint8_t> data);
    // The index the next frame must carry.
    std::uint8_t nextIndex() const { return nextIndex_; }

    std::size_t totalLength() const { return used_; }
    std::size_t records() const { return records_; }
    bool overflowed() const { return overflowed_; }

private:
    std::span<std::uint8_t> out_;
    std::size_t recordSize_;
    std::size_t used_ = 0;
    std::size_t records_ = 0;
    bool overflowed_ = false;
    std::uint8_t nextIndex_ = 0;
};

} // namespace vq::drv
