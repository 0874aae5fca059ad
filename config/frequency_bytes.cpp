#include "config/frequency_bytes.h"

namespace vq::config {

FrequencyRange decodeFrequencyBytes(FrequencyBytes bytes) {
    return {(bytes.maxByte >> 6) * 4 + (bytes.minByte >> 6), bytes.minByte & 0x3F,
            bytes.maxByte & 0x3F};
}

FrequencyBytes encodeFrequencyBytes(int bandCode, int minChannel, int maxChannel) {
    const auto maxByte =
        static_cast<std::uint8_t>(((bandCode >> 2) & 0x3) << 6 | (maxChannel & 0x3F));
    const auto minByte = static_cast<std::uint8_t>((bandCode & 0x3) << 6 | (minChannel & 0x3F));
    return {maxByte, minByte};
}

} // namespace vq::config
