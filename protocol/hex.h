// Hexadecimal text <-> bytes: EPCs, IDs and memory on the command line, in scenario files and in
// diagnostics.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::proto {

// 0..15 for a hexadecimal digit of either case, -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Two digits per byte, either case, no separators; nothing for an odd count or another character.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

// Upper-case, two digits per byte.
std::string toHex(std::span<const std::uint8_t> bytes);
void appendHex(std::string& out, std::span<const std::uint8_t> bytes);

// Upper-case digits of value, at least two: 0x4 -> "04", 0x1FF -> "1FF".
std::string hexDigits(std::uint32_t value);

// "0x3F": one byte as diagnostics name codes.
std::string hexByte(std::uint8_t value);

} // namespace vq::proto
