// How long the driver waits for a reader's answer. Per expected frame: twice the wire time of
// the request and of the largest reply the command can bring, plus a fixed margin for the
// reader's turn-around; an inventory adds the reader's scan time before its first frame.
#pragma once

#include "protocol/codes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vq::drv {

inline constexpr std::chrono::milliseconds kTurnaroundMargin{100};
// Used until the reader has told its scan time (every open asks for it).
inline constexpr std::uint8_t kDefaultScanTime = 30; // x 100 ms

inline std::chrono::microseconds wireTime(std::size_t bytes, std::uint32_t bitsPerSecond) {
    return std::chrono::microseconds(static_cast<std::int64_t>(bytes) *
                                     proto::byteTimeUs(bitsPerSecond));
}

inline std::chrono::microseconds
frameTimeout(std::size_t requestBytes, std::size_t largestReplyBytes, std::uint32_t bitsPerSecond) {
    return 2 * wireTime(requestBytes + largestReplyBytes, bitsPerSecond) + kTurnaroundMargin;
}

inline std::chrono::microseconds scanTimeOf(std::uint8_t scanTime) {
    return std::chrono::milliseconds(100 * static_cast<int>(scanTime));
}

} // namespace vq::drv
