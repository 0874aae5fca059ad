#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The number the read loop shows for one successful read: the data as hex text, the digits from
// the 13th on (at most 8) read as one unsigned hex number. With 12 words from the TID bank that
// is the 32-bit value of data bytes 7 to 10.
namespace vq::tag_access {

// data holds what the reader returned; only its first 2 x wordCount bytes count. A read of fewer
// than 7 bytes has no 13th digit: there is no value then, and the loop adds no line.
std::optional<std::uint32_t> tidValue(std::span<const std::uint8_t> data, int wordCount);

// The same as a decimal text without leading zeros ("305419896").
std::optional<std::string> tidValueText(std::span<const std::uint8_t> data, int wordCount);

} // namespace vq::tag_access
