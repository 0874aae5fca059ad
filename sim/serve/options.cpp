/*
 * Turns the command line into Options, or into a message about the first argument found wrong, and
 * supplies the usage text. parseOptions goes through the arguments once from left to right, takes
 * a value from behind an equals sign or from the next argument, and converts it with parseNumber
 * or parseTargetedFault where it is not plain text. Rules between two options wait until the end,
 * so their order on the command line does not matter. A repeated option replaces its earlier
 * value, except --fault-on, which collects them.
 */
#include "sim/serve/options.h"

#include "base/printable.h"
#include "protocol/codes.h"
#include "protocol/reader_params.h"
#include "sim/model/conveyor.h"
#include "sim/model/population.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace vq::sim {

namespace {

// A day: longer makes no conveyor.
constexpr std::uint32_t kMaxConveyorMs = 86'400'000;

// Gives a value only if the whole text is one number that fits T: "12x", " 5", "+5" and an empty
// text give nothing, and neither does "-1" for an unsigned type. from_chars knows no 0x prefix, so
// hexadecimal input is written bare, as in 1F.
template <typename T> std::optional<T> parseNumber(const std::string& text, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    std::from_chars_result result{};
    // The floating-point form of from_chars takes no base, so the two kinds of number need
    // separate calls.
    if constexpr (std::is_floating_point_v<T>) {
        (void)base;
        result = std::from_chars(text.data(), end, value);
    } else {
        result = std::from_chars(text.data(), end, value, base);
    }
    const auto [ptr, ec] = result;
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// "14:drop", "11:corrupt:2".
std::optional<TargetedFault> parseTargetedFault(const std::string& text) {
    const auto first = text.find(':');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto second = text.find(':', first + 1);
    const auto cmd = parseNumber<unsigned>(text.substr(0, first), 16);
    // Without a second colon the kind runs to the end of the text. In "11:corrupt:2" the colons
    // are at 2 and 10, so the kind is the 7 characters from 3.
    const auto kind = faultKindNamed(text.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    // Stays 1 when the count is left out. A count that is present but empty, as in "14:drop:",
    // parses to nothing and is refused, and so is one with a further colon.
    std::optional<std::uint32_t> count = 1;
    if (second != std::string::npos) {
        count = parseNumber<std::uint32_t>(text.substr(second + 1));
    }
    if (!cmd || *cmd > 0xFF || !kind || !count || *count < 1 || *count > 1'000'000) {
        return std::nullopt;
    }
    return TargetedFault{static_cast<std::uint8_t>(*cmd), *kind, *count};
}

} // namespace

// The baud codes are inserted from the protocol code, but limits such as 0-10000 and 1-100000 are
// plain text here and have to be changed together with the constants that parseOptions checks.
std::string usageText() {
    return "usage: vq-uhf-sim [options]\n"
           "A virtual UHF RFID reader on a pseudo-terminal, registered as a COM number.\n"
           "  --scenario FILE   reader and tags from a JSON scenario (default: demo field)\n"
           "  --tags N          N random Gen2 tags in place of the scenario's (0-10000)\n"
           "  --seed S          seed for --tags and --fault-rate (default 1)\n"
           "  --com N           register as COM N (1-99; default: lowest free from 61)\n"
           "  --serial TEXT     serial number of the simulated adapter, registered with the\n"
           "                    COM number (default VQSIM0001)\n"
           "  --line-rate       answer at the pace of a real 8N1 line\n"
           "  --fault-rate P    spoil that share of answers, 0 to 1 (default 0)\n"
           "  --fault-on CMD:KIND[:COUNT]\n"
           "                    spoil the next COUNT (default 1) answers to command CMD (hex)\n"
           "                    as KIND: corrupt, truncate, delay or drop; repeatable\n"
           "  --fixed-order     tags answer every inventory in field order (default: random\n"
           "                    order each round, as Gen2 slots give, seeded by --seed)\n"
           "  --baud CODE       initial baud code " +
           proto::baudCodeList() +
           " (overrides the scenario)\n"
           "  --address HEX     reader address 00-FE (overrides the scenario)\n"
           "  --conveyor N      N new tags pass the field one at a time, in place of the\n"
           "                    scenario's Gen2 tags (1-100000); the first enters with the\n"
           "                    first request\n"
           "  --dwell MS        with --conveyor: each tag stays in the field MS ms (default 2000)\n"
           "  --gap MS          with --conveyor: the field is empty MS ms between two tags\n"
           "                    (default 500)\n"
           "  --dump FILE       when the simulator ends, write every Gen2 tag it had to FILE, a\n"
           "                    JSON line each (tid, epc, pc, passwords, locks, user)\n"
           "  --help            this text\n"
           "  --version         print the version and exit\n";
}

std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
    Options options;
    // These remember that an option was given, which the times themselves cannot show: a user may
    // pass the very value that is the default.
    bool dwellGiven = false;
    bool gapGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only a name that starts with two dashes is split, and at the first equals sign:
        // "--dump=a=b" gives --dump and a=b. "--dump=" has an empty value, which is not the same
        // as a missing one.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // Returns an error message, or nothing if the switch stands alone as it should, so a
        // filled result means failure.
        const auto flag = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return "option " + name + " takes no value";
            }
            return std::nullopt;
        };
        // Moves i on when it takes the next argument, so the loop does not read it as an option; a
        // second call for the same option would swallow one more. The argument is taken as it is,
        // even if it starts with dashes.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        const auto bad = [&](const std::string& what) {
            return std::string(name).append(": ").append(what);
        };

        if (name == "--help" || name == "-h") {
            if (auto err = flag()) {
                return *err;
            }
            // The loop goes on after this, so a wrong argument after --help still gives a message.
            options.help = true;
        } else if (name == "--version") {
            if (auto err = flag()) {
                return *err;
            }
            options.version = true;
        } else if (name == "--line-rate") {
            if (auto err = flag()) {
                return *err;
            }
            options.lineRate = true;
        } else if (name == "--fixed-order") {
            if (auto err = flag()) {
                return *err;
            }
            options.fixedOrder = true;
        } else if (name == "--scenario" || name == "--tags" || name == "--seed" ||
                   name == "--com" || name == "--serial" || name == "--fault-rate" ||
                   name == "--baud" || name == "--address" || name == "--conveyor" ||
                   name == "--dwell" || name == "--gap" || name == "--dump" ||
                   name == "--fault-on") {
            const auto text = value();
            if (!text) {
                return bad("needs a value");
            }
            if (name == "--scenario") {
                options.scenario = *text;
            } else if (name == "--tags") {
                const auto n = parseNumber<std::size_t>(*text);
                if (!n || *n > kMaxRandomTags) {
                    return bad("not a tag count from 0 to " + std::to_string(kMaxRandomTags));
                }
                options.tags = *n;
            } else if (name == "--seed") {
                const auto n = parseNumber<std::uint64_t>(*text);
                if (!n) {
                    return bad("not a non-negative integer");
                }
                options.seed = *n;
            } else if (name == "--com") {
                const auto n = parseNumber<int>(*text);
                if (!n || *n < 1 || *n > 99) {
                    return bad("not a COM number from 1 to 99");
                }
                options.com = *n;
            } else if (name == "--serial") {
                // Allows visible ASCII without the slash. Bytes beyond ASCII fail either way: they
                // are negative where char is signed and above 0x7F where it is not.
                const bool printable = std::all_of(text->begin(), text->end(), [](char c) {
                    return c > ' ' && c < 0x7F && c != '/';
                });
                if (text->empty() || text->size() > 64 || !printable) {
                    return bad("not a serial number of 1 to 64 letters, digits or signs");
                }
                options.serial = *text;
            } else if (name == "--fault-rate") {
                const auto p = parseNumber<double>(*text);
                // from_chars also reads "nan", and a NaN would pass both range comparisons because
                // each is false for it.
                if (!p || !std::isfinite(*p) || *p < 0.0 || *p > 1.0) {
                    return bad("not a share from 0 to 1");
                }
                options.faultRate = *p;
            } else if (name == "--fault-on") {
                auto fault = parseTargetedFault(*text);
                if (!fault) {
                    return bad("not CMD:KIND[:COUNT] (command code in hex, corrupt, truncate, "
                               "delay or drop, answers 1 to 1000000)");
                }
                options.targetedFaults.push_back(*fault);
            } else if (name == "--conveyor") {
                const auto n = parseNumber<std::size_t>(*text);
                if (!n || *n < 1 || *n > kMaxConveyorTags) {
                    return bad("not a tag count from 1 to " + std::to_string(kMaxConveyorTags));
                }
                options.conveyor = *n;
            } else if (name == "--dwell" || name == "--gap") {
                const auto ms = parseNumber<std::uint32_t>(*text);
                // A dwell of 0 is refused, while a gap of 0 lets one tag follow the other
                // directly.
                const std::uint32_t least = name == "--dwell" ? 1 : 0;
                if (!ms || *ms < least || *ms > kMaxConveyorMs) {
                    return bad("not a time in ms from " + std::to_string(least) + " to " +
                               std::to_string(kMaxConveyorMs));
                }
                (name == "--dwell" ? options.dwellMs : options.gapMs) = *ms;
                (name == "--dwell" ? dwellGiven : gapGiven) = true;
            } else if (name == "--dump") {
                if (text->empty()) {
                    return bad("needs a file name");
                }
                options.dump = *text;
            } else if (name == "--baud") {
                const auto n = parseNumber<unsigned>(*text);
                // The limit of 255 comes before the cast, which would turn 261 into 5 and look up
                // the wrong code.
                if (!n || *n > 255 || !proto::baudRateOfCode(static_cast<std::uint8_t>(*n))) {
                    return bad("not a baud code (" + proto::baudCodeList() + ")");
                }
                options.baud = static_cast<std::uint8_t>(*n);
            } else {
                // The last name left from the list above is --address. A name added to that list
                // needs a branch before this one, or its value would be read as an address.
                const auto n = parseNumber<unsigned>(*text, 16);
                if (!n || *n > proto::kMaxAddress) {
                    return bad("not a reader address from 00 to FE (hexadecimal)");
                }
                options.address = static_cast<std::uint8_t>(*n);
            }
        } else {
            // Shows args[i] and not name, so a value behind an equals sign appears too.
            return "unknown option " + base::printable(args[i]);
        }
    }
    // If both times were given without --conveyor, the message names --dwell alone.
    if (!options.conveyor && (dwellGiven || gapGiven)) {
        return std::string(dwellGiven ? "--dwell" : "--gap") + ": goes with --conveyor";
    }
    if (options.conveyor && options.tags) {
        return std::string("--conveyor: give it or --tags, not both");
    }
    return options;
}

} // namespace vq::sim
