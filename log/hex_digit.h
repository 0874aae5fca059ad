// Value of one hexadecimal digit, shared by the text conversions of this library.
#pragma once

namespace vq::detail {

// 0..15, or -1 for a character that is no hexadecimal digit (either case).
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace vq::detail
