// The buffers the window hands to the driver, one size each. Where the driver states a size
// of its own the buffer takes that size; the others leave room beyond what the driver writes.
#pragma once

#include "protocol/messages.h"

#include <cstddef>

namespace vq::ui {

// Tag memory data of the Gen2 read, write and block write.
inline constexpr std::size_t kTagDataBufferBytes = 321;
static_assert(kTagDataBufferBytes >= 2 * proto::kMaxReadWords,
              "the longest read the window asks for must fit");

// The EPC a Gen2 tag operation addresses: the window refuses longer target EPCs.
inline constexpr std::size_t kTargetEpcBufferBytes = 36;

// The new EPC of "Write EPC".
inline constexpr std::size_t kNewEpcBufferBytes = 101;

// The ID list of an 18000-6B query by condition: the driver's list size.
inline constexpr std::size_t kIdListBufferBytes = proto::kInventoryListSize;

// 18000-6B byte read: any count one byte can carry.
inline constexpr std::size_t kIso6bReadBufferBytes = 256;
// 18000-6B byte write: what one write takes.
inline constexpr std::size_t kIso6bWriteBufferBytes = proto::kIso6bMaxWriteBytes;

} // namespace vq::ui
