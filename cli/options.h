// The command line of vq-uhf: one subcommand with its options, and the port options shared by
// all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vq::cli {

enum class Command { Ports, Info, Inventory, Read };

struct Options {
    Command command = Command::Info;
    bool commandGiven = false; // false only with --help alone
    bool help = false;
    std::optional<int> port; // nothing = automatic search
    std::uint8_t baudCode = 5;
    std::uint8_t address = 0xFF;
    // inventory
    int rounds = 1;
    bool csv = false;
    // read
    std::vector<std::uint8_t> epc;
    std::uint8_t bank = 2;
    std::uint8_t wordAddress = 0;
    std::uint8_t words = 0;
    std::uint8_t password[4] = {0, 0, 0, 0};
};

// The options, or a message saying what is wrong with the command line.
std::variant<Options, std::string> parseCommandLine(const std::vector<std::string>& args);

std::string generalHelp();
std::string commandHelp(Command command);

} // namespace vq::cli
