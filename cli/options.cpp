#include "options.h"

#include "command_line.h"
#include "commands.h"
#include "config/band_plan.h"
#include "mqtt/password.h"
#include "tag_commissioning.h"

#include <cstdlib>

namespace vq::cli {

namespace {

// The checks a command makes of its options together.

// --mask-addr and --mask-len choose the tag by a part of --epc, and only together.
Problem checkMask(Options& o, const GivenOptions& given) {
    const bool address = given.contains("--mask-addr"), length = given.contains("--mask-len");
    if (address != length) {
        return std::string("--mask-addr and --mask-len go together");
    }
    if (address) {
        o.target.maskFlag = 1;
        if (const auto why = o.target.problem()) {
            return "--mask-addr/--mask-len: " + *why;
        }
    }
    return std::nullopt;
}

// Permanent and destructive commands run only with --yes.
TogetherCheck confirmedBy(const char* why) {
    return [why](Options& o, const GivenOptions&) -> Problem {
        if (!o.yes) {
            return std::string(why) + ": add --yes";
        }
        return std::nullopt;
    };
}

Problem checkLockLevel(Options& o, const GivenOptions&) {
    if ((o.level & proto::level::PermaOpen) != 0 && !o.yes) {
        return std::string("--level perma-open and perma-secured are permanent: add --yes");
    }
    return std::nullopt;
}

Problem checkProtectTarget(Options&, const GivenOptions& given) {
    if (given.contains("--any") == given.contains("--epc")) {
        return std::string("protect needs either --epc or --any");
    }
    if (given.contains("--any") &&
        (given.contains("--mask-addr") || given.contains("--mask-len"))) {
        return std::string("--any takes no --mask-addr/--mask-len");
    }
    return std::nullopt;
}

// read: words of a bank (--epc, --bank, --addr and --words), or with --tid the TID of every tag
// in the field or of the tag of --epc, read whole.
Problem checkReadOptions(Options& o, const GivenOptions& given) {
    const bool memory =
        given.contains("--bank") || given.contains("--addr") || given.contains("--words");
    if (o.tid && memory) {
        return std::string("read --tid takes no --bank, --addr or --words: the TID is read whole");
    }
    if (!o.tid && !(given.contains("--epc") && given.contains("--bank") &&
                    given.contains("--addr") && given.contains("--words"))) {
        return std::string("read needs --epc, --bank, --addr and --words (or --tid)");
    }
    return std::nullopt;
}

Problem checkIso6bCondition(Options& o, const GivenOptions& given) {
    const bool addressAndData = given.contains("--addr") && given.contains("--data");
    if (o.condition && !addressAndData) {
        return std::string("6b inventory --condition needs --addr and --data");
    }
    if (!o.condition && (given.contains("--addr") || given.contains("--data"))) {
        return std::string("6b inventory takes --addr and --data only with --condition");
    }
    return std::nullopt;
}

// What inventory writes: --csv is the older spelling of --format csv; --follow runs until a
// signal or for --duration, so it takes no number of rounds.
Problem checkInventoryOutput(Options& o, const GivenOptions& given) {
    if (given.contains("--follow") && given.contains("--rounds")) {
        return std::string("--follow runs until a signal: give it or --rounds, not both");
    }
    if (given.contains("--duration") && !given.contains("--follow")) {
        return std::string("--duration goes with --follow");
    }
    if (o.csv) {
        if (given.contains("--format") && o.format != OutputFormat::Csv) {
            return std::string("--csv is --format csv: give one of them");
        }
        o.format = OutputFormat::Csv;
    }
    return std::nullopt;
}

// --depart-after and --max-tags are the tracker's, which --report events and interval=S use,
// and --epcis (its arrivals and departures) in any report mode.
Problem checkPresence(Options& o, const GivenOptions& given) {
    if (o.report == ReportMode::Reads && o.epcisFile.empty()) {
        for (const char* name : {"--depart-after", "--max-tags"}) {
            if (given.contains(name)) {
                return std::string(name) + " goes with --report events or interval=S, or --epcis";
            }
        }
    }
    return std::nullopt;
}

// The filters before every output, the same for inventory and watch.
CommandBuilder& filtered(CommandBuilder& command) {
    return command.repeatable("--epc-prefix", readEpcPrefix)
        .repeatable("--exclude-prefix", readExcludePrefix)
        .repeatable("--match", readMatch);
}

// A 6B memory ends at the last byte address; nothing past it can be read or written.
Problem checkIso6bSpan(Options& o, const GivenOptions&) {
    const bool read = o.command == Command::Iso6bRead;
    const std::size_t span = read ? o.count : o.data.size();
    if (o.byteAddress + span > proto::kIso6bMaxMemory) {
        return std::string(read ? "--count" : "--data") + ": bytes " +
               std::to_string(o.byteAddress) + " to " + std::to_string(o.byteAddress + span - 1) +
               " run past the last byte address " + std::to_string(proto::kIso6bMaxMemory - 1);
    }
    return std::nullopt;
}

// The --mqtt options go with --mqtt; together they must make a publisher that can work (the
// password file readable, the CA file with mqtts://), checked before the port opens.
Problem checkMqtt(Options& o, const GivenOptions& given) {
    if (!given.contains("--mqtt")) {
        for (const char* name : {"--mqtt-topic", "--mqtt-cafile", "--mqtt-password-file",
                                 "--mqtt-queue", "--mqtt-drain", "--mqtt-ha-discovery"}) {
            if (given.contains(name)) {
                return std::string(name) + " goes with --mqtt";
            }
        }
        return std::nullopt;
    }
    // Home Assistant's triggers are the tag events, so the publisher must send them.
    if (!o.haDiscoveryPrefix.empty() && o.report == ReportMode::Reads) {
        return std::string("--mqtt-ha-discovery needs --report events or interval=S: Home "
                           "Assistant's triggers are the tag events");
    }
    auto settings = mqtt::publisherSettings(o.mqtt, std::getenv(mqtt::kPasswordEnvVar));
    if (!settings.ok) {
        return "--mqtt: " + settings.error;
    }
    o.publisher = std::move(settings.options);
    o.mqttWarning = std::move(settings.warning);
    return std::nullopt;
}

// The --http options go with --http-post; together they must make a publisher that can work
// (the token file readable, the CA file with https://), checked before the port opens.
Problem checkHttp(Options& o, const GivenOptions& given) {
    if (!given.contains("--http-post")) {
        for (const char* name : {"--http-cafile", "--http-token-file", "--http-batch",
                                 "--http-linger", "--http-queue", "--http-drain"}) {
            if (given.contains(name)) {
                return std::string(name) + " goes with --http-post";
            }
        }
        return std::nullopt;
    }
    auto settings = http::webhookSettings(o.http);
    if (!settings.ok) {
        return "--http-post: " + settings.error;
    }
    o.httpWarning = std::move(settings.warning);
    o.webhook = std::move(settings);
    return std::nullopt;
}

Problem checkEpcis(Options&, const GivenOptions& given) {
    if (given.contains("--epcis-read-point") && !given.contains("--epcis")) {
        return std::string("--epcis-read-point goes with --epcis");
    }
    return std::nullopt;
}

// config: --defaults is every setting of "Default Parameter" and takes no other; --channels
// are channels of the band --band names, the whole band without them.
Problem checkConfig(Options& o, const GivenOptions& given) {
    static const char* const kSettings[] = {"--power",     "--band",        "--channels",
                                            "--scan-time", "--new-address", "--new-baud"};
    if (o.defaults) {
        for (const char* name : kSettings) {
            if (given.contains(name)) {
                return "--defaults writes every setting: give it without " + std::string(name);
            }
        }
        o.settings = config::everyParameter(config::defaultParameters());
        return std::nullopt;
    }
    if (o.channels && !o.band) {
        return std::string("--channels goes with --band: they are channels of that band");
    }
    if (o.band) {
        const int last = config::band(*o.band).channels - 1;
        const auto [low, high] = o.channels.value_or(std::pair{0, last});
        const proto::FrequencyRange range{static_cast<std::uint8_t>(*o.band),
                                          static_cast<std::uint8_t>(low),
                                          static_cast<std::uint8_t>(high)};
        if (const auto why = proto::frequencyProblem(range)) {
            return "--channels: " + *why;
        }
        o.settings.frequency = proto::encodeFrequency(range);
    }
    return std::nullopt;
}

// The options that choose the Gen2 tag a targeted command addresses.
CommandBuilder targeted(CommandBuilder command) {
    command.value("--epc", readEpc)
        .value("--mask-addr", readMaskAddress)
        .value("--mask-len", readMaskLength)
        .check(checkMask);
    return command;
}

// The command table of vq-uhf.
// To add a command: one root.command(word, Command::X, runX) statement here, with its options
// beside it (value() with a reader from option_values.h, flag() for a bool of Options), needs()
// for the options it cannot do without and check() for what its options say together; then the
// Command value in options.h, runX in commands.h and its help text in help.cpp (the general
// help lists it).
// To add an option to a command: one value() or flag() in its statement, a member of Options if
// it needs one, and its line in the command's help text. The man page and the bash completion
// follow the help texts; packaging/check-package holds them to it.
void addCommands(CommandLine& line) {
    CommandBuilder root = line.root();
    root.value("--port", readPort)
        .value("--baud", readBaud)
        .value("--address", readAddress)
        .value("--trace", readTrace)
        .flag("-h,--help", &Options::help)
        .flag("--version", &Options::version);

    root.command("ports", Command::Ports, runPorts).flag("--json", &Options::json);
    root.command("info", Command::Info, runInfo).flag("--json", &Options::json);
    root.command("config", Command::Config, runConfig)
        .value("--power", readPower)
        .value("--band", readBand)
        .value("--channels", readChannels)
        .value("--scan-time", readScanTime)
        .value("--new-address", readNewAddress)
        .value("--new-baud", readNewBaud)
        .flag("--defaults", &Options::defaults)
        .flag("--json", &Options::json)
        .check(checkConfig);
    CommandBuilder inventory = root.command("inventory", Command::Inventory, runInventory);
    filtered(inventory)
        .value("--report", readReport)
        .value("--depart-after", readDepartAfter)
        .value("--max-tags", readMaxTags)
        .check(checkPresence)
        .value("--rounds", readRounds)
        .value("--interval", readInterval)
        .flag("--follow", &Options::follow)
        .value("--duration", readDuration)
        .value("--format", readFormat)
        .flag("--csv", &Options::csv)
        .flag("--decode", &Options::decode)
        .value("--mqtt", readMqttUrl)
        .value("--mqtt-topic", readMqttTopic)
        .value("--mqtt-cafile", readMqttCaFile)
        .value("--mqtt-password-file", readMqttPasswordFile)
        .value("--mqtt-queue", readMqttQueue)
        .value("--mqtt-drain", readMqttDrain)
        .value("--mqtt-ha-discovery", readMqttHaDiscovery)
        .value("--http-post", readHttpUrl)
        .value("--http-cafile", readHttpCaFile)
        .value("--http-token-file", readHttpTokenFile)
        .value("--http-batch", readHttpBatch)
        .value("--http-linger", readHttpLinger)
        .value("--http-queue", readHttpQueue)
        .value("--http-drain", readHttpDrain)
        .value("--epcis", readEpcisFile)
        .value("--epcis-read-point", readEpcisReadPoint)
        .check(checkInventoryOutput)
        .check(checkMqtt)
        .check(checkHttp)
        .check(checkEpcis);
    root.command("llrp", Command::Llrp, runLlrp).value("--listen", readListen);
    CommandBuilder watch = root.command("watch", Command::Watch, runWatch);
    filtered(watch)
        .value("--depart-after", readDepartAfter)
        .value("--max-tags", readMaxTags)
        .value("--interval", readInterval)
        .value("--duration", readDuration)
        .flag("--decode", &Options::decode)
        .flag("--local", &Options::localTime);
    root.command("decode", Command::Decode, runDecode)
        .flag("--tag-uri", &Options::tagUri)
        .flag("--json", &Options::json)
        .optionalWords("an EPC", readDecodeEpc);
    root.command("encode", Command::Encode, runEncode)
        .value("--filter", readFilter)
        .words("a URI", readEncodeUri);
    root.command("commission", Command::Commission, runCommission)
        .value("--tag-uri", readTagTemplate)
        .value("--serial-start", readSerialStart)
        .value("--count", readCount)
        .value("--journal", readJournal)
        .value("--wait", readWait)
        .value("--doubt-timeout", readDoubtTimeout)
        .flag("--lock", &Options::lock)
        .flag("--lock-user", &Options::lockUser)
        .flag("--permalock", &Options::permalock)
        .flag("--yes", &Options::yes)
        .value("--access-password-file", readAccessPasswordFile)
        .value("--kill-password-file", readKillPasswordFile)
        .flag("--overwrite", &Options::overwrite)
        .value("--user-data", readUserData)
        .value("--ledger", readLedger)
        .flag("--allow-overlap", &Options::allowOverlap)
        .value("--format", readFormat)
        .flag("--report", &Options::commissionReport)
        .flag("--no-header", &Options::noHeader)
        .value("--epcis", readEpcisFile)
        .value("--epcis-read-point", readEpcisReadPoint)
        .needs({"--journal"})
        .check(checkCommission);
    targeted(root.command("read", Command::Read, runRead))
        .flag("--json", &Options::json)
        .flag("--tid", &Options::tid)
        .value("--bank", readBank)
        .value("--addr", readWordAddress)
        .value("--words", wordCountUpTo(proto::kMaxReadWords))
        .value("--password", readPassword)
        .check(checkReadOptions);
    targeted(root.command("write", Command::Write, runWrite))
        .flag("--json", &Options::json)
        .value("--bank", readBank)
        .value("--addr", readWordAddress)
        .value("--data", readWriteWords)
        .flag("--block", &Options::block)
        .value("--password", readPassword)
        .needs({"--epc", "--bank", "--addr", "--data"});
    targeted(root.command("erase", Command::Erase, runErase))
        .flag("--json", &Options::json)
        .value("--bank", readBank)
        .value("--addr", readWordAddress)
        .value("--words", wordCountUpTo(proto::kMaxEraseWords))
        .value("--password", readPassword)
        .needs({"--epc", "--bank", "--addr", "--words"});
    targeted(root.command("lock", Command::Lock, runLock))
        .flag("--json", &Options::json)
        .value("--area", readLockArea)
        .value("--level", readLockLevel)
        .value("--password", readPassword)
        .flag("--yes", &Options::yes)
        .needs({"--epc", "--area", "--level"})
        .check(checkLockLevel);
    targeted(root.command("kill", Command::Kill, runKill))
        .flag("--json", &Options::json)
        .value("--kill-password", readKillPassword)
        .flag("--yes", &Options::yes)
        .needs({"--epc", "--kill-password"})
        .check(confirmedBy("kill silences the tag for good"));
    root.command("write-epc", Command::WriteEpc, runWriteEpc)
        .flag("--json", &Options::json)
        .value("--new-epc", readNewEpc)
        .value("--password", readPassword)
        .flag("--any", &Options::any)
        .needs({"--new-epc"});
    targeted(root.command("protect", Command::Protect, runProtect))
        .flag("--json", &Options::json)
        .flag("--any", &Options::any)
        .value("--password", readNonZeroPassword)
        .needs({"--password"})
        .check(checkProtectTarget);
    root.command("unprotect", Command::Unprotect, runUnprotect)
        .flag("--json", &Options::json)
        .value("--password", readNonZeroPassword)
        .needs({"--password"});
    root.command("protect-status", Command::ProtectStatus, runProtectStatus)
        .flag("--json", &Options::json);
    CommandBuilder eas = root.command("eas", Command::Eas);
    for (const auto& [word, action] :
         {std::pair{"set", EasAction::Set}, {"clear", EasAction::Clear}}) {
        targeted(eas.command(word, Command::Eas, runEas, action))
            .flag("--json", &Options::json)
            .value("--password", readNonZeroPassword)
            .needs({"--epc", "--password"});
    }
    eas.command("check", Command::Eas, runEas, EasAction::Check).flag("--json", &Options::json);
    targeted(root.command("lock-block", Command::LockBlock, runLockBlock))
        .flag("--json", &Options::json)
        .value("--addr", readBlockAddress)
        .value("--password", readPassword)
        .flag("--yes", &Options::yes)
        .needs({"--epc", "--addr"})
        .check(confirmedBy("lock-block locks the block for good"));

    CommandBuilder iso6b = root.command("6b", Command::Iso6b);
    iso6b.command("inventory", Command::Iso6bInventory, runIso6bInventory)
        .flag("--json", &Options::json)
        .value("--condition", readCondition)
        .value("--addr", readByteAddress)
        .value("--data", bytesUpTo(proto::kIso6bConditionBytes))
        .check(checkIso6bCondition);
    iso6b.command("read", Command::Iso6bRead, runIso6bRead)
        .flag("--json", &Options::json)
        .value("--id", readId)
        .value("--addr", readByteAddress)
        .value("--count", readByteCount)
        .needs({"--id", "--addr", "--count"})
        .check(checkIso6bSpan);
    iso6b.command("write", Command::Iso6bWrite, runIso6bWrite)
        .flag("--json", &Options::json)
        .value("--id", readId)
        .value("--addr", readByteAddress)
        .value("--data", bytesUpTo(proto::kIso6bMaxWriteBytes))
        .needs({"--id", "--addr", "--data"})
        .check(checkIso6bSpan);
    iso6b.command("lock", Command::Iso6bLock, runIso6bLock)
        .flag("--json", &Options::json)
        .value("--id", readId)
        .value("--addr", readByteAddress)
        .flag("--yes", &Options::yes)
        .needs({"--id", "--addr"})
        .check(confirmedBy("6b lock locks the byte for good"));
    iso6b.command("lock-status", Command::Iso6bLockStatus, runIso6bLockStatus)
        .flag("--json", &Options::json)
        .value("--id", readId)
        .value("--addr", readByteAddress)
        .needs({"--id", "--addr"});
}

} // namespace

bool runsUntilSignal(const Options& o) {
    return (o.command == Command::Inventory && o.follow) || o.command == Command::Watch ||
           o.command == Command::Llrp;
}

std::variant<Options, UsageError> parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    addCommands(line);
    return line.parse(args);
}

std::string usageErrorText(const UsageError& error) {
    const std::string command = error.command.empty() ? "" : error.command + " ";
    return "vq-uhf: " + error.message + "\nsee 'vq-uhf " + command + "--help'\n";
}

} // namespace vq::cli
