// Request DATA of the EPC Gen2 tag commands, with the checks the driver makes before anything
// is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vq::drv {

inline constexpr std::uint8_t kMaxEpcLength = 62;
inline constexpr std::uint8_t kMaxReadWords = 120;

// The tag a command addresses: an EPC, and optionally only a window of it (maskFlag 1).
struct G2Target {
    const std::uint8_t* epc = nullptr;
    std::uint8_t epcLength = 0;
    std::uint8_t maskAdr = 0;
    std::uint8_t maskLen = 0;
    std::uint8_t maskFlag = 0;
};

// Either the request DATA or why it was refused.
struct BuiltRequest {
    std::vector<std::uint8_t> data;
    std::string refusal; // empty when data is valid
};

// Appends the target encoding, or returns the reason it cannot be encoded.
std::optional<std::string> appendTarget(std::vector<std::uint8_t>& out, const G2Target& target);

BuiltRequest buildG2Read(std::uint8_t bank, std::uint8_t wordPtr, std::uint8_t words,
                         const std::uint8_t* password, const G2Target& target);

} // namespace vq::drv
