#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Number conversion of the texts operators type. A text that is not a number throws
// ConvertError; the window reports it at the handler boundary and goes on working.
namespace vq {

struct ConvertError : std::runtime_error {
    explicit ConvertError(std::string_view text);
    // The text that failed, as given.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Decimal ("123", "-7", leading blanks allowed) or, after a '$', hexadecimal ("$1A") text to a
// 32-bit integer. Hexadecimal takes values up to $FFFFFFFF; $80000000 and above wrap to negative
// values. Anything else, an empty text included, throws ConvertError whose what() is
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// StrToInt("$" + hex): an empty text fails as "'$' is not a valid integer value".
std::int32_t HexToInt(std::string_view hex);

} // namespace vq
