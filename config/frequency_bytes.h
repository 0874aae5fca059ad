#pragma once

#include <cstdint>

// The reader keeps its frequency range in two bytes: each holds a channel in bits 5..0 and two
// bits of the four-bit band code in bits 7..6 (the high byte carries code bits 3..2, the low byte
// code bits 1..0).
namespace vq::config {

struct FrequencyBytes {
    std::uint8_t maxByte; // highest-frequency byte
    std::uint8_t minByte; // lowest-frequency byte
};

struct FrequencyRange {
    int bandCode;   // 0..15; only 0..4 name a band
    int minChannel; // 0..63
    int maxChannel; // 0..63
};

FrequencyRange decodeFrequencyBytes(FrequencyBytes bytes);

// Channel indices are masked to six bits, so a list without a selection (-1) gives channel 63.
FrequencyBytes encodeFrequencyBytes(int bandCode, int minChannel, int maxChannel);

} // namespace vq::config
