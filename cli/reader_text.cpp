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
    const std::string text = proto::mhzText(proto::channelMHz(*b, channel));
    std::string note;
    if (channel >= b->channels) {
        note = " (channel " + std::to_string(channel) + " is outside the band)";
    }
    return text + " MHz" + note;
}

} // namespace vq::cli
