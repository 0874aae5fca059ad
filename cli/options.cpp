#include "options.h"

#include "protocol/hex.h"
#include "protocol/messages.h"

#include <charconv>
#include <map>

namespace vq::cli {

namespace {

std::optional<long> parseNumber(const std::string& text, int base = 10) {
    long value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (base == 10 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    if (begin == end || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

const std::map<std::string, Command> kCommands = {{"ports", Command::Ports},
                                                  {"info", Command::Info},
                                                  {"inventory", Command::Inventory},
                                                  {"read", Command::Read}};

const char* kPortOptions =
    "  --port N|auto     COM number to use, or automatic search (default auto)\n"
    "  --baud RATE       9600, 19200, 38400, 57600 or 115200 (default 57600)\n"
    "  --address HEX     reader address, FF reaches any reader (default FF)\n";

} // namespace

std::string generalHelp() {
    return std::string("usage: vq-uhf <command> [options]\n"
                       "Talks to a UHF RFID reader (or the simulator) through libvq-uhfusbr.\n"
                       "commands:\n"
                       "  ports       list COM numbers, their devices and whether a reader "
                       "answers\n"
                       "  info        show the reader's information\n"
                       "  inventory   list the EPC Gen2 tags in the field\n"
                       "  read        read words of one tag's memory\n"
                       "options of every command:\n") +
           kPortOptions +
           "Run 'vq-uhf <command> --help' for the options of one command.\n"
           "Exit status: 0 done, 1 the reader or the port failed, 2 bad command line.\n";
}

std::string commandHelp(Command command) {
    switch (command) {
    case Command::Ports:
        return std::string("usage: vq-uhf ports [--baud RATE] [--address HEX]\n"
                           "Lists every COM number whose device exists, and asks each USB or "
                           "registered port\nwhether a reader answers at the given rate. Legacy "
                           "serial ports are listed, not probed.\n") +
               kPortOptions;
    case Command::Info:
        return std::string("usage: vq-uhf info [--port N|auto] [--baud RATE] [--address HEX]\n"
                           "Shows the reader's version, address, type, protocols, power, band, "
                           "frequency range\nand inventory scan time.\n") +
               kPortOptions;
    case Command::Inventory:
        return std::string("usage: vq-uhf inventory [--rounds N] [--csv] [port options]\n"
                           "Runs N inventory rounds (default 1) and lists the EPC of every tag "
                           "that answered.\n"
                           "  --rounds N        number of rounds, 1 to 100000\n"
                           "  --csv             one line per tag and round: round,index,epc\n") +
               kPortOptions;
    case Command::Read:
        return std::string(
                   "usage: vq-uhf read --epc HEX --bank tid|epc|user|reserved --addr W "
                   "--words N\n"
                   "                   [--password HEX] [port options]\n"
                   "Reads N words from word address W of one tag's memory bank.\n"
                   "  --epc HEX         EPC of the tag, up to 62 bytes; \"\" for whichever tag "
                   "answers first\n"
                   "  --bank NAME       tid, epc, user or reserved\n"
                   "  --addr W          first word, 0 to 255 (decimal, or hex with 0x)\n"
                   "  --words N         number of words, 1 to 120\n"
                   "  --password HEX    access password, 8 hex digits (default 00000000)\n") +
               kPortOptions;
    }
    return generalHelp();
}

std::variant<Options, std::string> parseCommandLine(const std::vector<std::string>& args) {
    Options o;
    std::optional<Command> command;
    bool haveEpc = false, haveBank = false, haveAddr = false, haveWords = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--csv") {
            o.csv = true;
            continue;
        }
        if (name.rfind("--", 0) != 0) {
            const auto it = kCommands.find(name);
            if (command || it == kCommands.end()) {
                return "unexpected argument '" + name + "'";
            }
            command = it->second;
            continue;
        }
        const auto v = takeValue();
        if (!v) {
            return "option " + name + " needs a value";
        }
        if (name == "--port") {
            if (*v == "auto") {
                o.port.reset();
            } else if (const auto n = parseNumber(*v); n && *n >= 1 && *n <= 99) {
                o.port = static_cast<int>(*n);
            } else {
                return "--port takes a COM number 1 to 99 or 'auto', not '" + *v + "'";
            }
        } else if (name == "--baud") {
            static const std::map<std::string, std::uint8_t> rates = {
                {"9600", 0}, {"19200", 1}, {"38400", 2}, {"57600", 5}, {"115200", 6}};
            const auto it = rates.find(*v);
            if (it == rates.end()) {
                return "--baud takes 9600, 19200, 38400, 57600 or 115200, not '" + *v + "'";
            }
            o.baudCode = it->second;
        } else if (name == "--address") {
            const auto n = parseNumber(*v, 16);
            if (!n || *n < 0 || *n > 0xFF) {
                return "--address takes two hex digits, not '" + *v + "'";
            }
            o.address = static_cast<std::uint8_t>(*n);
        } else if (name == "--rounds") {
            const auto n = parseNumber(*v);
            if (!n || *n < 1 || *n > 100000) {
                return "--rounds takes a number 1 to 100000, not '" + *v + "'";
            }
            o.rounds = static_cast<int>(*n);
        } else if (name == "--epc") {
            const auto bytes = proto::parseHex(*v);
            if (!bytes || bytes->size() > proto::kMaxEpcBytes) {
                return "--epc takes an even number of hex digits, at most 124, not '" + *v + "'";
            }
            o.epc = *bytes;
            haveEpc = true;
        } else if (name == "--bank") {
            static const std::map<std::string, std::uint8_t> banks = {
                {"reserved", 0}, {"epc", 1}, {"tid", 2}, {"user", 3}};
            const auto it = banks.find(*v);
            if (it == banks.end()) {
                return "--bank takes tid, epc, user or reserved, not '" + *v + "'";
            }
            o.bank = it->second;
            haveBank = true;
        } else if (name == "--addr") {
            const auto n = parseNumber(*v);
            if (!n || *n < 0 || *n > 255) {
                return "--addr takes a word address 0 to 255, not '" + *v + "'";
            }
            o.wordAddress = static_cast<std::uint8_t>(*n);
            haveAddr = true;
        } else if (name == "--words") {
            const auto n = parseNumber(*v);
            if (!n || *n < 1 || *n > static_cast<long>(proto::kMaxReadWords)) {
                return "--words takes a number 1 to 120, not '" + *v + "'";
            }
            o.words = static_cast<std::uint8_t>(*n);
            haveWords = true;
        } else if (name == "--password") {
            const auto bytes = proto::parseHex(*v);
            if (!bytes || bytes->size() != 4) {
                return "--password takes 8 hex digits, not '" + *v + "'";
            }
            std::copy(bytes->begin(), bytes->end(), o.password);
        } else {
            return "unknown option " + name;
        }
    }
    if (!command) {
        if (o.help) {
            return o; // general help; command stays meaningless
        }
        return std::string("no command given");
    }
    o.command = *command;
    o.commandGiven = true;
    if (o.help) {
        return o;
    }
    if (o.command == Command::Read && !(haveEpc && haveBank && haveAddr && haveWords)) {
        return std::string("read needs --epc, --bank, --addr and --words");
    }
    return o;
}

} // namespace vq::cli
