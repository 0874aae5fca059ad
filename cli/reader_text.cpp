#include "reader_text.h"

namespace vq::cli {

namespace {

struct Band {
    const char* name;
    int baseKHz;
    int stepKHz;
    int channels;
};

constexpr Band kBands[] = {
    {"User", 902600, 400, 63},   {"Chinese 2", 920125, 250, 20}, {"US", 902750, 500, 50},
    {"Korean", 917100, 200, 32}, {"EU", 865100, 200, 15},
};

} // namespace

std::string hexText(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

int bandOf(std::uint8_t maxFre, std::uint8_t minFre) {
    return ((maxFre >> 6) << 2) | (minFre >> 6);
}

std::string bandName(int band) {
    if (band < 0 || band >= static_cast<int>(std::size(kBands))) {
        return "unknown band " + std::to_string(band);
    }
    return kBands[band].name;
}

std::string channelFrequency(int band, int channel) {
    if (band < 0 || band >= static_cast<int>(std::size(kBands))) {
        return "";
    }
    // Whole kHz keep the figures exact; print as MHz without trailing zeros.
    const int kHz = kBands[band].baseKHz + kBands[band].stepKHz * channel;
    std::string text = std::to_string(kHz / 1000);
    if (int frac = kHz % 1000; frac != 0) {
        std::string digits = std::to_string(1000 + frac).substr(1);
        while (digits.back() == '0') {
            digits.pop_back();
        }
        text += "." + digits;
    }
    std::string note;
    if (channel >= kBands[band].channels) {
        note = " (channel " + std::to_string(channel) + " is outside the band)";
    }
    return text + " MHz" + note;
}

} // namespace vq::cli
