// Plain-text forms of what a reader reports: hex, band and frequency range.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vq::cli {

std::string hexText(std::span<const std::uint8_t> bytes);

// The band code held in the top two bits of the two frequency bytes.
int bandOf(std::uint8_t maxFre, std::uint8_t minFre);
std::string bandName(int band);
// "865.5 MHz"; empty for an unknown band.
std::string channelFrequency(int band, int channel);

} // namespace vq::cli
