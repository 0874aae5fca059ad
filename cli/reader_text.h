// What a reader reports about itself, as `info` and `config` show it: plain text or the JSON
// object of --json (docs/json.md).
#pragma once

#include "command_support.h"
#include "protocol/reader_params.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vq::cli {

// "US"; "unknown band 9" for a code the band table does not hold.
std::string bandName(unsigned band);
// "865.5 MHz", with a note when the channel lies outside the band; empty for an unknown band.
std::string channelFrequency(unsigned band, unsigned channel);

// The reader's settings: its information record and the address it answered from.
struct ReaderSettings {
    std::uint8_t address = 0;
    proto::ReaderInfo info;
};

// Asks the reader on the open port; the driver's result.
std::int32_t readSettings(OpenPort& port, ReaderSettings& out);

// The lines of `info`: "Port:        COM3 (/dev/ttyUSB2)", "Address:     00", ...
std::string settingsText(const ReaderSettings& s, int com, const std::string& device);
// The object of `info --json`; baud in bit/s, null when not known.
std::string settingsJson(const ReaderSettings& s, int com, std::optional<std::uint32_t> baud);

} // namespace vq::cli
