/*
 * Takes the length, the first bits and the smallest allowed code point from the lead byte, adds
 * six bits from each continuation byte, then checks the range.
 */
#include "base/utf8.h"

#include <cstdint>

namespace vq::base {

Utf8Char decodeUtf8At(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {Utf8Char::Kind::Ok, lead, 1};
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07u, min = 0x10000;
    } else {
        return {Utf8Char::Kind::NotUtf8};
    }
    if (s.size() < length) {
        return {Utf8Char::Kind::NotUtf8};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return {Utf8Char::Kind::NotUtf8};
        }
        // E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (byte(i) & 0x3Fu);
    }
    // E0 80 80 gives 0, below 0x800, and F4 90 80 80 gives 0x110000: both are refused.
    if (cp < min || cp > 0x10FFFF) {
        return {Utf8Char::Kind::NotUtf8};
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        return {Utf8Char::Kind::Surrogate, cp, length};
    }
    return {Utf8Char::Kind::Ok, cp, length};
}

} // namespace vq::base
