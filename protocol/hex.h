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

// Two digits per byte, either case, no separators; nothing for an odd count or another character.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

// Upper-case, two digits per byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// "0x3F": one byte as diagnostics name codes.
std::string hexByte(std::uint8_t value);

} // namespace vq::proto
