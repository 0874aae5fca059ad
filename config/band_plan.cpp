#include "config/band_plan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace vq::config {
namespace {

// The captions of the window's band buttons; frequencies and channel counts are the reader's.
constexpr std::array<const char*, kBandCount> kCaptions{"User band", "Chinese band2", "US band",
                                                        "Korean band", "EU band"};

const std::array<Band, kBandCount> kBands = [] {
    std::array<Band, kBandCount> bands{};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i] = {kCaptions[i], proto::kBands[i].channels};
    }
    return bands;
}();

// Lower case without blanks: "Chinese 2" and "chinese2" compare equal.
std::string nameKey(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (c != ' ') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

} // namespace

std::optional<int> bandCodeOfName(std::string_view text) {
    for (int code = 0; code < kBandCount; ++code) {
        const std::string digits = std::to_string(code);
        if (text == digits ||
            (!text.empty() && nameKey(text) == nameKey(proto::kBands[code].name))) {
            return code;
        }
    }
    return std::nullopt;
}

std::string bandNameList() {
    std::string list;
    for (int code = 0; code < kBandCount; ++code) {
        list += code == 0 ? "" : code + 1 == kBandCount ? " or " : ", ";
        list += proto::kBands[code].name;
    }
    return list;
}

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
    band(code); // refuses an unknown code
    return proto::channelMHz(*proto::bandOfCode(static_cast<unsigned>(code)),
                             static_cast<unsigned>(channel));
}

std::string listItemText(int code, int channel, char decimalSeparator) {
    return proto::mhzText(channelMHz(code, channel), decimalSeparator) + " MHz";
}

std::string infoText(double mhz, char decimalSeparator) {
    return proto::mhzText(mhz, decimalSeparator) + "MHz";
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
