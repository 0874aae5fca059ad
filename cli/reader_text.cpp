#include "reader_text.h"

namespace vq::cli {

std::string bandName(unsigned band) {
    const proto::Band* b = proto::bandOfCode(band);
    return b ? b->name : "unknown band " + std::to_string(band);
}

std::string channelFrequency(unsigned band, unsigned channel) {
    const proto::Band* b = proto::bandOfCode(band);
    if (!b) {
        return "";
    }
    // The table's whole kHz keep the figures exact; print as MHz without trailing zeros.
    const std::uint32_t kHz = proto::channelKHz(*b, channel);
    std::string text = std::to_string(kHz / 1000);
    if (const std::uint32_t frac = kHz % 1000; frac != 0) {
        std::string digits = std::to_string(1000 + frac).substr(1);
        while (digits.back() == '0') {
            digits.pop_back();
        }
        text += "." + digits;
    }
    std::string note;
    if (channel >= b->channels) {
        note = " (channel " + std::to_string(channel) + " is outside the band)";
    }
    return text + " MHz" + note;
}

} // namespace vq::cli
