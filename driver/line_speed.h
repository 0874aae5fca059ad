// The termios speed of each line rate a reader knows, for the two programs that set up a
// terminal: the driver on its serial port and the simulator on its pseudo-terminal.
#pragma once

#include "protocol/codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <termios.h>

namespace vq::drv {

// Row i is the speed of row i of proto::kBaudRates. protocol/ names what travels on the wire and
// builds without any terminal interface (the fuzzers and the codec tests take it alone); which
// constant makes a terminal run at a rate belongs to the code that opens one.
inline constexpr std::array<speed_t, std::size(proto::kBaudRates)> kLineSpeeds{
    B9600, B19200, B38400, B57600, B115200};

// Nothing for a rate the protocol's table does not hold.
inline std::optional<speed_t> lineSpeedOfRate(std::uint32_t bitsPerSecond) {
    for (std::size_t i = 0; i < kLineSpeeds.size(); ++i) {
        if (proto::kBaudRates[i].bitsPerSecond == bitsPerSecond) {
            return kLineSpeeds[i];
        }
    }
    return std::nullopt;
}

// Nothing for a code that names no rate.
inline std::optional<speed_t> lineSpeedOfCode(std::uint8_t code) {
    const auto rate = proto::baudRateOfCode(code);
    return rate ? lineSpeedOfRate(*rate) : std::nullopt;
}

} // namespace vq::drv
