// Command line of vq-uhf-sim.
#pragma once

#include "sim/serve/fault_injector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vq::sim {

struct Options {
    std::optional<std::string> scenario;
    std::optional<std::size_t> tags;
    std::uint64_t seed = 1;
    int com = 0; // 0 = the lowest free number
    // The serial number of the simulated USB adapter, registered with the COM number: a
    // driver that lost this simulator takes up only one with the same serial again.
    std::string serial = "VQSIM0001";
    bool lineRate = false;
    bool fixedOrder = false;
    double faultRate = 0.0;
    // --fault-on CMD:KIND[:COUNT], in the order given.
    std::vector<TargetedFault> targetedFaults;
    std::optional<std::uint8_t> baud;
    std::optional<std::uint8_t> address;
    bool help = false;
    bool version = false;
    // --conveyor N: N new tags pass the field one at a time, each --dwell ms, --gap ms apart.
    std::optional<std::size_t> conveyor;
    std::uint32_t dwellMs = 2000;
    std::uint32_t gapMs = 500;
    // --dump FILE: every tag as a JSON line when the simulator ends.
    std::optional<std::string> dump;
};

// The options, or a message that names the offending option.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args);

std::string usageText();

} // namespace vq::sim
