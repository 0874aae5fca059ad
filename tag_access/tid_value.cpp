/*
 * Takes the 13th to 20th hex digit of a read as a number, nibble by nibble; the text form adds
 * only the decimal conversion and passes on a missing value.
 */
#include "tag_access/tid_value.h"

#include <algorithm>
#include <cstddef>

namespace vq::tag_access {
namespace {

constexpr std::size_t kFirstDigit = 12; // the 13th hex digit: high nibble of the 7th byte
constexpr std::size_t kMaxDigits = 8;

} // namespace

std::optional<std::uint32_t> tidValue(std::span<const std::uint8_t> data, int wordCount) {
    if (wordCount <= 0) {
        return std::nullopt;
    }
    // Cast only after the check above: a negative count would become a huge size.
    const std::size_t bytes = std::min(data.size(), 2 * static_cast<std::size_t>(wordCount));
    const std::size_t digits = 2 * bytes;
    // 7 bytes give 14 digits, so two are used.
    if (digits <= kFirstDigit) {
        return std::nullopt;
    }
    const std::size_t last = std::min(digits, kFirstDigit + kMaxDigits);
    std::uint32_t value = 0;
    for (std::size_t d = kFirstDigit; d < last; ++d) {
        const std::uint8_t byte = data[d / 2];
        const std::uint32_t nibble = (d % 2 == 0) ? byte >> 4 : byte & 0x0F;
        // Bytes 12 34 56 78 give 0x12345678, 305419896.
        value = (value << 4) | nibble;
    }
    return value;
}

std::optional<std::string> tidValueText(std::span<const std::uint8_t> data, int wordCount) {
    const auto value = tidValue(data, wordCount);
    if (!value) {
        return std::nullopt;
    }
    return std::to_string(*value);
}

} // namespace vq::tag_access
