// Taking up a lost port again when its device comes back under the same COM number: tried inside
// a call on the port, never from a thread of its own, and at most once per kReopenGap.
#pragma once

#include "driver/reader_port.h"

#include <chrono>
#include <cstdint>

namespace vq::drv {

inline constexpr std::chrono::milliseconds kReopenGap{250};

// 0 when the port has its line: it never lost it, or it just got it back (the reader answered
// its information request at the old rate and address). Otherwise 0x30, with the reason in the
// last error text: still waiting for the next try, or why the try failed.
std::int32_t ensureLine(ReaderPort& port, Clock::time_point now);

} // namespace vq::drv
