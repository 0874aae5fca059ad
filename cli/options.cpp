#include "options.h"

#include "protocol/hex.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <span>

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

std::optional<long> numberIn(const std::string& text, long low, long high) {
    const auto n = parseNumber(text);
    if (!n || *n < low || *n > high) {
        return std::nullopt;
    }
    return n;
}

std::string quoted(const std::string& value) {
    return "'" + value + "'";
}

// The baud codes the reader knows, from the protocol's table.
std::optional<std::uint8_t> baudCodeOf(const std::string& rate) {
    for (unsigned code = 0; code <= 0xFF; ++code) {
        const auto bps = proto::baudRateOfCode(static_cast<std::uint8_t>(code));
        if (bps && std::to_string(*bps) == rate) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return std::nullopt;
}

const std::map<std::string, Command> kCommands = {
    {"ports", Command::Ports},
    {"info", Command::Info},
    {"inventory", Command::Inventory},
    {"read", Command::Read},
    {"write", Command::Write},
    {"erase", Command::Erase},
    {"lock", Command::Lock},
    {"kill", Command::Kill},
    {"write-epc", Command::WriteEpc},
    {"protect", Command::Protect},
    {"unprotect", Command::Unprotect},
    {"protect-status", Command::ProtectStatus},
    {"eas", Command::Eas},
    {"lock-block", Command::LockBlock},
    {"6b", Command::Iso6b},
};

const std::map<std::string, Command> kIso6bCommands = {
    {"inventory", Command::Iso6bInventory},
    {"read", Command::Iso6bRead},
    {"write", Command::Iso6bWrite},
    {"lock", Command::Iso6bLock},
    {"lock-status", Command::Iso6bLockStatus},
};

const std::map<std::string, EasAction> kEasActions = {
    {"set", EasAction::Set}, {"clear", EasAction::Clear}, {"check", EasAction::Check}};

// Options that stand alone; every other option takes a value.
const std::set<std::string> kFlags = {"--help", "-h", "--csv", "--block", "--yes", "--any"};

// Every command takes the port options and --help.
const std::set<std::string> kCommon = {"--port", "--baud", "--address", "--trace", "--help", "-h"};

// Options of each command besides the common ones, and those it cannot do without (in the order
// the message names them).
struct CommandOptions {
    std::set<std::string> accepted;
    std::vector<std::string> required;
};

// The options that choose the Gen2 tag, added to a targeted command's own.
std::set<std::string> targeted(std::set<std::string> options) {
    options.insert({"--epc", "--mask-addr", "--mask-len"});
    return options;
}

CommandOptions optionsOf(Command c, EasAction eas) {
    switch (c) {
    case Command::Ports:
    case Command::Info:
    case Command::ProtectStatus:
    case Command::Iso6b:
        return {};
    case Command::Inventory:
        return {{"--rounds", "--interval", "--csv"}, {}};
    case Command::Read:
        return {targeted({"--bank", "--addr", "--words", "--password"}),
                {"--epc", "--bank", "--addr", "--words"}};
    case Command::Write:
        return {targeted({"--bank", "--addr", "--data", "--block", "--password"}),
                {"--epc", "--bank", "--addr", "--data"}};
    case Command::Erase:
        return {targeted({"--bank", "--addr", "--words", "--password"}),
                {"--epc", "--bank", "--addr", "--words"}};
    case Command::Lock:
        return {targeted({"--area", "--level", "--password", "--yes"}),
                {"--epc", "--area", "--level"}};
    case Command::Kill:
        return {targeted({"--kill-password", "--yes"}), {"--epc", "--kill-password"}};
    case Command::WriteEpc:
        return {{"--new-epc", "--password"}, {"--new-epc"}};
    case Command::Protect:
        return {targeted({"--any", "--password"}), {"--password"}};
    case Command::Unprotect:
        return {{"--password"}, {"--password"}};
    case Command::Eas:
        if (eas == EasAction::Check) {
            return {};
        }
        return {targeted({"--password"}), {"--epc", "--password"}};
    case Command::LockBlock:
        return {targeted({"--addr", "--password", "--yes"}), {"--epc", "--addr"}};
    case Command::Iso6bInventory:
        return {{"--condition", "--addr", "--data"}, {}};
    case Command::Iso6bRead:
        return {{"--id", "--addr", "--count"}, {"--id", "--addr", "--count"}};
    case Command::Iso6bWrite:
        return {{"--id", "--addr", "--data"}, {"--id", "--addr", "--data"}};
    case Command::Iso6bLock:
        return {{"--id", "--addr", "--yes"}, {"--id", "--addr"}};
    case Command::Iso6bLockStatus:
        return {{"--id", "--addr"}, {"--id", "--addr"}};
    }
    return {};
}

// Every option some command takes: what is not among them is unknown, not misplaced.
bool isKnownOption(const std::string& name) {
    static const std::set<std::string> all = [] {
        std::set<std::string> options = kCommon;
        for (int c = 0; c <= static_cast<int>(Command::Iso6bLockStatus); ++c) {
            for (EasAction eas : {EasAction::Set, EasAction::Check}) {
                options.merge(optionsOf(static_cast<Command>(c), eas).accepted);
            }
        }
        return options;
    }();
    return all.contains(name);
}

bool isIso6b(Command c) {
    return c == Command::Iso6bInventory || c == Command::Iso6bRead || c == Command::Iso6bWrite ||
           c == Command::Iso6bLock || c == Command::Iso6bLockStatus;
}

std::string commandName(Command c, EasAction eas) {
    for (const auto& [word, command] : kIso6bCommands) {
        if (command == c) {
            return "6b " + word;
        }
    }
    if (c == Command::Eas) {
        for (const auto& [word, action] : kEasActions) {
            if (action == eas) {
                return "eas " + word;
            }
        }
    }
    for (const auto& [word, command] : kCommands) {
        if (command == c) {
            return word;
        }
    }
    return "?";
}

// "--a", "--a and --b", "--a, --b and --c" (or another last conjunction).
std::string listOf(const std::vector<std::string>& names, const char* last = " and ") {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? last : ", ";
        }
        text += names[i];
    }
    return text;
}

// "9600, 19200, 38400, 57600 or 115200".
std::string baudRates() {
    std::vector<std::string> rates;
    for (unsigned code = 0; code <= 0xFF; ++code) {
        if (const auto bps = proto::baudRateOfCode(static_cast<std::uint8_t>(code))) {
            rates.push_back(std::to_string(*bps));
        }
    }
    return listOf(rates, " or ");
}

struct Given {
    std::string name;
    std::optional<std::string> value;
};

// One option's value into o. The command is known, so ranges that differ between commands (a
// word address or a 6B byte address) are checked here.
std::optional<std::string> takeOption(Options& o, const std::string& name, const std::string& v,
                                      std::optional<std::uint8_t>& maskAdr,
                                      std::optional<std::uint8_t>& maskLen) {
    const auto password = [&](Password& out) -> std::optional<std::string> {
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->size() != out.size()) {
            return name + " takes 8 hex digits, not " + quoted(v);
        }
        std::copy(bytes->begin(), bytes->end(), out.begin());
        return std::nullopt;
    };
    if (name == "--port") {
        if (v == "auto") {
            o.port.reset();
        } else if (const auto n = numberIn(v, 1, 99)) {
            o.port = static_cast<int>(*n);
        } else {
            return "--port takes a COM number 1 to 99 or 'auto', not " + quoted(v);
        }
    } else if (name == "--baud") {
        const auto code = baudCodeOf(v);
        if (!code) {
            return "--baud takes " + baudRates() + ", not " + quoted(v);
        }
        o.baudCode = *code;
    } else if (name == "--address") {
        const auto n = parseNumber(v, 16);
        if (!n || *n < 0 || *n > 0xFF) {
            return "--address takes two hex digits, not " + quoted(v);
        }
        o.address = static_cast<std::uint8_t>(*n);
    } else if (name == "--trace") {
        if (v.empty()) {
            return "--trace takes a file name";
        }
        o.traceFile = v;
    } else if (name == "--interval") {
        const auto n = numberIn(v, 0, 60000);
        if (!n) {
            return "--interval takes a number of ms 0 to 60000, not " + quoted(v);
        }
        o.intervalMs = static_cast<int>(*n);
    } else if (name == "--rounds") {
        const auto n = numberIn(v, 1, 100000);
        if (!n) {
            return "--rounds takes a number 1 to 100000, not " + quoted(v);
        }
        o.rounds = static_cast<int>(*n);
    } else if (name == "--epc") {
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->size() > proto::kMaxEpcBytes) {
            return "--epc takes an even number of hex digits, at most " +
                   std::to_string(2 * proto::kMaxEpcBytes) + ", not " + quoted(v);
        }
        o.target.epc = *bytes;
    } else if (name == "--mask-addr" || name == "--mask-len") {
        const auto n = numberIn(v, 0, 255);
        if (!n) {
            return name + " takes a byte position 0 to 255, not " + quoted(v);
        }
        (name == "--mask-addr" ? maskAdr : maskLen) = static_cast<std::uint8_t>(*n);
    } else if (name == "--bank") {
        const auto it = std::ranges::find(kBankNames, v);
        if (it == std::end(kBankNames)) {
            return "--bank takes tid, epc, user or reserved, not " + quoted(v);
        }
        o.bank = static_cast<std::uint8_t>(it - std::begin(kBankNames));
    } else if (name == "--addr" && isIso6b(o.command)) {
        const auto n = numberIn(v, 0, static_cast<long>(proto::kIso6bMaxMemory) - 1);
        if (!n) {
            return "--addr takes a byte address 0 to " +
                   std::to_string(proto::kIso6bMaxMemory - 1) + ", not " + quoted(v);
        }
        o.byteAddress = static_cast<std::uint8_t>(*n);
    } else if (name == "--addr") {
        const auto n = numberIn(v, 0, 255);
        if (!n) {
            return "--addr takes a word address 0 to 255, not " + quoted(v);
        }
        if (o.command == Command::LockBlock && *n % 2 != 0) {
            return "--addr takes the even word address of a two-word block, not " + quoted(v);
        }
        o.wordAddress = static_cast<std::uint8_t>(*n);
    } else if (name == "--words") {
        const long most = static_cast<long>(o.command == Command::Erase ? proto::kMaxEraseWords
                                                                        : proto::kMaxReadWords);
        const auto n = numberIn(v, 1, most);
        if (!n) {
            return "--words takes a number 1 to " + std::to_string(most) + ", not " + quoted(v);
        }
        o.words = static_cast<std::uint8_t>(*n);
    } else if (name == "--password") {
        return password(o.password);
    } else if (name == "--kill-password") {
        return password(o.killPassword);
    } else if (name == "--data" && o.command == Command::Write) {
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->empty() || bytes->size() % 2 != 0 ||
            bytes->size() > proto::kMaxWriteBytes) {
            return "--data takes whole words, 4 hex digits each, 1 to " +
                   std::to_string(proto::kMaxWriteBytes / 2) + " words, not " + quoted(v);
        }
        o.data = *bytes;
    } else if (name == "--data") {
        const std::size_t most = o.command == Command::Iso6bWrite ? proto::kIso6bMaxWriteBytes
                                                                  : proto::kIso6bConditionBytes;
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->empty() || bytes->size() > most) {
            return "--data takes 1 to " + std::to_string(most) + " bytes, 2 hex digits each, not " +
                   quoted(v);
        }
        o.data = *bytes;
    } else if (name == "--area" || name == "--level") {
        const bool area = name == "--area";
        const std::span<const char* const> names =
            area ? std::span<const char* const>(kLockAreaNames) : kLockLevelNames;
        const auto it = std::ranges::find(names, v);
        if (it == names.end()) {
            return area ? "--area takes kill, access, epc, tid or user, not " + quoted(v)
                        : "--level takes open, perma-open, secured or perma-secured, not " +
                              quoted(v);
        }
        (area ? o.area : o.level) = static_cast<std::uint8_t>(it - names.begin());
    } else if (name == "--new-epc") {
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->empty() || bytes->size() % 2 != 0 ||
            bytes->size() > proto::kMaxEpcBytes) {
            return "--new-epc takes whole words, 4 hex digits each, 1 to " +
                   std::to_string(proto::kMaxEpcBytes / 2) + " words, not " + quoted(v);
        }
        o.newEpc = *bytes;
    } else if (name == "--id") {
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->size() != proto::kIso6bIdBytes) {
            return "--id takes " + std::to_string(2 * proto::kIso6bIdBytes) + " hex digits, not " +
                   quoted(v);
        }
        std::copy(bytes->begin(), bytes->end(), o.id.begin());
    } else if (name == "--count") {
        const auto n = numberIn(v, 1, static_cast<long>(proto::kIso6bMaxReadBytes));
        if (!n) {
            return "--count takes a number 1 to " + std::to_string(proto::kIso6bMaxReadBytes) +
                   ", not " + quoted(v);
        }
        o.count = static_cast<std::uint8_t>(*n);
    } else if (name == "--condition") {
        static const std::map<std::string, proto::Iso6bCondition> conditions = {
            {"equal", proto::Iso6bCondition::Equal},
            {"unequal", proto::Iso6bCondition::Unequal},
            {"greater", proto::Iso6bCondition::Greater},
            {"less", proto::Iso6bCondition::Less}};
        const auto it = conditions.find(v);
        if (it == conditions.end()) {
            return "--condition takes equal, unequal, greater or less, not " + quoted(v);
        }
        o.condition = it->second;
    }
    return std::nullopt;
}

// What the options say together, once each of them is known to be well formed.
std::optional<std::string> checkTogether(Options& o, const std::set<std::string>& given,
                                         std::optional<std::uint8_t> maskAdr,
                                         std::optional<std::uint8_t> maskLen) {
    const auto has = [&](const char* name) { return given.contains(name); };
    if (maskAdr.has_value() != maskLen.has_value()) {
        return std::string("--mask-addr and --mask-len go together");
    }
    if (maskAdr) {
        o.target.maskFlag = 1;
        o.target.maskAdr = *maskAdr;
        o.target.maskLen = *maskLen;
        if (const auto why = o.target.problem()) {
            return "--mask-addr/--mask-len: " + *why;
        }
    }
    // A 6B memory ends at the last byte address; nothing past it can be read or written.
    const std::size_t span = o.command == Command::Iso6bRead    ? o.count
                             : o.command == Command::Iso6bWrite ? o.data.size()
                                                                : 0;
    if (span > 0 && o.byteAddress + span > proto::kIso6bMaxMemory) {
        return std::string(o.command == Command::Iso6bRead ? "--count" : "--data") + ": bytes " +
               std::to_string(o.byteAddress) + " to " + std::to_string(o.byteAddress + span - 1) +
               " run past the last byte address " + std::to_string(proto::kIso6bMaxMemory - 1);
    }
    switch (o.command) {
    case Command::Lock:
        if ((o.level & proto::level::PermaOpen) != 0 && !o.yes) {
            return std::string("--level perma-open and perma-secured are permanent: add --yes");
        }
        break;
    case Command::Kill:
        if (!o.yes) {
            return std::string("kill silences the tag for good: add --yes");
        }
        break;
    case Command::LockBlock:
        if (!o.yes) {
            return std::string("lock-block locks the block for good: add --yes");
        }
        break;
    case Command::Iso6bLock:
        if (!o.yes) {
            return std::string("6b lock locks the byte for good: add --yes");
        }
        break;
    case Command::Protect:
        if (has("--any") == has("--epc")) {
            return std::string("protect needs either --epc or --any");
        }
        if (has("--any") && (maskAdr || maskLen)) {
            return std::string("--any takes no --mask-addr/--mask-len");
        }
        break;
    case Command::Iso6bInventory:
        if (o.condition && !(has("--addr") && has("--data"))) {
            return std::string("6b inventory --condition needs --addr and --data");
        }
        if (!o.condition && (has("--addr") || has("--data"))) {
            return std::string("6b inventory takes --addr and --data only with --condition");
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

std::variant<Options, std::string> parseCommandLine(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> words;
    std::vector<Given> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (!name.starts_with('-') || name == "-") {
            words.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (!isKnownOption(name)) {
            return "unknown option " + name;
        }
        if (kFlags.contains(name)) {
            if (value) {
                return "option " + name + " takes no value";
            }
        } else if (!value) {
            if (i + 1 >= args.size()) {
                return "option " + name + " needs a value";
            }
            value = args[++i];
        }
        given.push_back({name, value});
        if (name == "--help" || name == "-h") {
            o.help = true;
        }
    }

    if (words.empty()) {
        if (o.help) {
            return o; // general help; command stays meaningless
        }
        return std::string("no command given");
    }
    const auto top = kCommands.find(words[0]);
    if (top == kCommands.end()) {
        return "unexpected argument " + quoted(words[0]);
    }
    o.command = top->second;
    std::size_t used = 1;
    if (o.command == Command::Iso6b && words.size() > 1) {
        const auto sub = kIso6bCommands.find(words[1]);
        if (sub == kIso6bCommands.end()) {
            return "6b takes inventory, read, write, lock or lock-status, not " + quoted(words[1]);
        }
        o.command = sub->second;
        used = 2;
    } else if (o.command == Command::Eas && words.size() > 1) {
        const auto action = kEasActions.find(words[1]);
        if (action == kEasActions.end()) {
            return "eas takes set, clear or check, not " + quoted(words[1]);
        }
        o.eas = action->second;
        used = 2;
    } else if (o.command == Command::Eas && !o.help) {
        return std::string("eas needs set, clear or check");
    }
    if (words.size() > used) {
        return "unexpected argument " + quoted(words[used]);
    }
    o.commandGiven = true;
    if (o.help) {
        return o;
    }
    if (o.command == Command::Iso6b) {
        return std::string("6b needs inventory, read, write, lock or lock-status");
    }

    const CommandOptions accepted = optionsOf(o.command, o.eas);
    const std::string command = commandName(o.command, o.eas);
    std::optional<std::uint8_t> maskAdr, maskLen;
    std::set<std::string> names;
    for (const Given& g : given) {
        if (!kCommon.contains(g.name) && !accepted.accepted.contains(g.name)) {
            return "option " + g.name + " does not apply to " + command;
        }
        names.insert(g.name);
        if (g.name == "--csv") {
            o.csv = true;
        } else if (g.name == "--block") {
            o.block = true;
        } else if (g.name == "--yes") {
            o.yes = true;
        } else if (g.name == "--any") {
            o.any = true;
        } else if (g.value) {
            if (auto why = takeOption(o, g.name, *g.value, maskAdr, maskLen)) {
                return *why;
            }
        }
    }
    std::vector<std::string> missing;
    for (const std::string& name : accepted.required) {
        if (!names.contains(name)) {
            missing = accepted.required;
            break;
        }
    }
    if (!missing.empty()) {
        return command + " needs " + listOf(missing);
    }
    if (auto why = checkTogether(o, names, maskAdr, maskLen)) {
        return *why;
    }
    return o;
}

} // namespace vq::cli
