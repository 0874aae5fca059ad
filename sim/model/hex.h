// Hexadecimal text <-> bytes, for tag memory given on the command line or in scenario files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::sim {

// Two digits per byte, either case, no separators; nothing for an odd count or another character.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text);

// Upper-case, two digits per byte.
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace vq::sim
