// Plain-text forms of what a reader reports: band and frequency range.
#pragma once

#include "protocol/reader_params.h"

#include <string>

namespace vq::cli {

// "US"; "unknown band 9" for a code the band table does not hold.
std::string bandName(unsigned band);
// "865.5 MHz", with a note when the channel lies outside the band; empty for an unknown band.
std::string channelFrequency(unsigned band, unsigned channel);

} // namespace vq::cli
