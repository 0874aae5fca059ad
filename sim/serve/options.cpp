#include "sim/serve/options.h"

#include "base/printable.h"
#include "protocol/codes.h"
#include "protocol/reader_params.h"
#include "sim/model/population.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace vq::sim {

namespace {

template <typename T> std::optional<T> parseNumber(const std::string& text, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    std::from_chars_result result{};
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

} // namespace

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
           "  --fixed-order     tags answer every inventory in field order (default: random\n"
           "                    order each round, as Gen2 slots give, seeded by --seed)\n"
           "  --baud CODE       initial baud code 0, 1, 2, 5 or 6 (overrides the scenario)\n"
           "  --address HEX     reader address 00-FE (overrides the scenario)\n"
           "  --help            this text\n";
}

std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto flag = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return "option " + name + " takes no value";
            }
            return std::nullopt;
        };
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
            options.help = true;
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
                   name == "--baud" || name == "--address") {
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
                const bool printable = std::all_of(text->begin(), text->end(), [](char c) {
                    return c > ' ' && c < 0x7F && c != '/';
                });
                if (text->empty() || text->size() > 64 || !printable) {
                    return bad("not a serial number of 1 to 64 letters, digits or signs");
                }
                options.serial = *text;
            } else if (name == "--fault-rate") {
                const auto p = parseNumber<double>(*text);
                if (!p || !std::isfinite(*p) || *p < 0.0 || *p > 1.0) {
                    return bad("not a share from 0 to 1");
                }
                options.faultRate = *p;
            } else if (name == "--baud") {
                const auto n = parseNumber<unsigned>(*text);
                if (!n || *n > 255 || !proto::baudRateOfCode(static_cast<std::uint8_t>(*n))) {
                    return bad("not a baud code (0, 1, 2, 5 or 6)");
                }
                options.baud = static_cast<std::uint8_t>(*n);
            } else {
                const auto n = parseNumber<unsigned>(*text, 16);
                if (!n || *n > proto::kMaxAddress) {
                    return bad("not a reader address from 00 to FE (hexadecimal)");
                }
                options.address = static_cast<std::uint8_t>(*n);
            }
        } else {
            return "unknown option " + base::printable(args[i]);
        }
    }
    return options;
}

} // namespace vq::sim
