#include "reader_text.h"

#include "json_output.h"

#include "UHFReader_DLL_Head.h"
#include "config/band_plan.h"
#include "config/reader_info.h"
#include "protocol/reader_params.h"

#include <cstdio>

namespace vq::cli {

std::string bandName(unsigned band) {
    const proto::Band* b = proto::bandOfCode(band);
    return b ? b->name : "unknown band " + std::to_string(band);
}

std::string channelFrequency(unsigned band, unsigned channel) {
    const int code = static_cast<int>(band);
    if (!config::isBandCode(code)) {
        return "";
    }
    std::string note;
    if (static_cast<int>(channel) >= config::band(code).channels) {
        note = " (channel " + std::to_string(channel) + " is outside the band)";
    }
    return config::listItemText(code, static_cast<int>(channel), '.') + note;
}

std::int32_t readSettings(OpenPort& port, ReaderSettings& out) {
    std::uint8_t version[2] = {};
    proto::ReaderInfo& i = out.info;
    const std::int32_t r =
        GetReaderInformation(port.address(), version, &i.type, &i.protocols, &i.frequency.high,
                             &i.frequency.low, &i.power, &i.scanTime, port.handle());
    i.versionMajor = version[0];
    i.versionMinor = version[1];
    out.address = *port.address();
    return r;
}

std::string settingsText(const ReaderSettings& s, int com, const std::string& device) {
    const proto::ReaderInfo& i = s.info;
    const proto::FrequencyRange range = proto::decodeFrequency(i.frequency);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Port:        COM%d (%s)\n"
                  "Address:     %02X\n"
                  "Version:     %s\n"
                  "Type:        %u\n"
                  "Protocols:   %s\n"
                  "Power:       %u dBm\n"
                  "Band:        %s\n"
                  "Frequencies: %s to %s\n"
                  "Scan time:   %u x 100 ms\n",
                  com, device.c_str(), s.address,
                  config::versionText(i.versionMajor, i.versionMinor).c_str(), i.type,
                  (i.protocols & proto::kProtocolGen2And6B) ? "EPC C1G2, ISO 18000-6B"
                                                            : "none reported",
                  i.power, bandName(range.band).c_str(),
                  channelFrequency(range.band, range.lowChannel).c_str(),
                  channelFrequency(range.band, range.highChannel).c_str(), i.scanTime);
    return text;
}

std::string settingsJson(const ReaderSettings& s, int com, std::optional<std::uint32_t> baud) {
    const proto::ReaderInfo& i = s.info;
    const proto::FrequencyRange range = proto::decodeFrequency(i.frequency);
    JsonObject json;
    portFields(json, com);
    json.number("address", s.address)
        .text("version", config::versionText(i.versionMajor, i.versionMinor))
        .number("type", i.type)
        .number("protocols", i.protocols)
        .number("band", range.band);
    const int band = range.band;
    if (config::isBandCode(band)) {
        json.text("band_name", proto::kBands[band].name);
    } else {
        json.null("band_name");
    }
    json.number("min_channel", range.lowChannel).number("max_channel", range.highChannel);
    // Exact to the kHz, as the window shows them: "904.75".
    for (const auto& [name, channel] :
         {std::pair{"min_mhz", range.lowChannel}, std::pair{"max_mhz", range.highChannel}}) {
        if (config::isBandCode(band)) {
            json.raw(name, proto::mhzText(config::channelMHz(band, channel)));
        } else {
            json.null(name);
        }
    }
    json.number("power", i.power).number("scan_time", i.scanTime);
    if (baud) {
        json.number("baud", *baud);
    } else {
        json.null("baud");
    }
    return json.str();
}

} // namespace vq::cli
