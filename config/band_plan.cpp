#include "config/band_plan.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <system_error>

namespace vq::config {
namespace {

constexpr std::array<Band, kBandCount> kBands{{
    {"User band", 902.6L, 0.4L, 63},
    {"Chinese band2", 920.125L, 0.25L, 20},
    {"US band", 902.75L, 0.5L, 50},
    {"Korean band", 917.1L, 0.2L, 32},
    {"EU band", 865.1L, 0.2L, 15},
}};

} // namespace

bool isBandCode(int code) {
    return code >= 0 && code < kBandCount;
}

const Band& band(int code) {
    if (!isBandCode(code)) {
        throw std::out_of_range("band code " + std::to_string(code) + " is not 0 to 4");
    }
    return kBands[static_cast<std::size_t>(code)];
}

double channelMHz(int code, int channel) {
    const Band& b = band(code);
    return static_cast<double>(b.baseMHz + b.stepMHz * static_cast<long double>(channel));
}

std::string frequencyText(double mhz, char decimalSeparator) {
    // to_chars ignores the C locale, so the separator is exactly the one asked for.
    std::array<char, 64> buf{};
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), mhz, std::chars_format::general, 15);
    if (ec != std::errc{}) {
        return {};
    }
    std::string text(buf.data(), end);
    for (char& c : text) {
        if (c == '.') {
            c = decimalSeparator;
        }
    }
    return text;
}

std::string listItemText(int code, int channel, char decimalSeparator) {
    return frequencyText(channelMHz(code, channel), decimalSeparator) + " MHz";
}

std::string infoText(double mhz, char decimalSeparator) {
    return frequencyText(mhz, decimalSeparator) + "MHz";
}

std::vector<std::string> channelListItems(int code, char decimalSeparator) {
    const Band& b = band(code);
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(b.channels));
    for (int ch = 0; ch < b.channels; ++ch) {
        items.push_back(listItemText(code, ch, decimalSeparator));
    }
    return items;
}

} // namespace vq::config
