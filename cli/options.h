// The command line of vq-uhf: one subcommand with its options, and the port options shared by
// all of them.
#pragma once

#include "commission_args.h"
#include "config/parameter_write.h"
#include "http/webhook_settings.h"
#include "mqtt/publisher_settings.h"
#include "protocol/messages.h"
#include "reads/tag_filter.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vq::cli {

enum class Command {
    Ports,
    Info,
    Config,
    Inventory,
    Watch,
    Read,
    Write,
    Erase,
    Lock,
    Kill,
    WriteEpc,
    Protect,
    Unprotect,
    ProtectStatus,
    Eas,
    LockBlock,
    Iso6b, // "6b" without its subcommand: only its help
    Iso6bInventory,
    Iso6bRead,
    Iso6bWrite,
    Iso6bLock,
    Iso6bLockStatus,
    Decode, // no reader: the GS1 URIs of EPCs given on the command line
    Encode, // no reader: the EPCs of GS1 URIs given on the command line
    Commission,
    Llrp, // an LLRP reader on TCP in front of the reader
};

enum class EasAction { Set, Clear, Check };

// What inventory writes on stdout (docs/reads.md).
enum class OutputFormat { Text, Csv, Jsonl };

// --report: every read (as ever), the arrivals and departures of tags, or those and a line per
// present tag every interval.
enum class ReportMode { Reads, Events, Interval };

using Password = std::array<std::uint8_t, 4>;

// Names of the memory banks, lock areas and lock levels on the command line, indexed by their
// codes.
inline constexpr const char* kBankNames[proto::kMaxGen2Bank + 1] = {"reserved", "epc", "tid",
                                                                    "user"};
inline constexpr const char* kLockAreaNames[proto::kMaxLockArea + 1] = {"kill", "access", "epc",
                                                                        "tid", "user"};
inline constexpr const char* kLockLevelNames[proto::kMaxLockLevel + 1] = {
    "open", "perma-open", "secured", "perma-secured"};

struct Options;
// What a command does, with its options; the process exit status.
using CommandRunner = int (*)(const Options&);

struct Options {
    Command command = Command::Info;
    CommandRunner run = nullptr; // nothing for "6b" and "eas", which only show their help
    bool commandGiven = false;   // false only with --help alone
    bool help = false;
    bool version = false;
    std::optional<int> port; // nothing = automatic search, unless portPath names the device
    std::string portPath;    // --port /dev/...: the device, or a link to it
    std::uint8_t baudCode = 5;
    std::uint8_t address = 0xFF;
    std::string traceFile; // append every frame to this file
    bool json = false;     // one JSON value on stdout in place of the text (docs/json.md)
    // inventory and watch
    int rounds = 1;
    int intervalMs = 0;
    bool csv = false;                                  // the older spelling of --format csv
    bool follow = false;                               // rounds until a signal
    std::optional<std::chrono::milliseconds> duration; // --follow or watch ends by itself after it
    OutputFormat format = OutputFormat::Text;
    bool decode = false;    // the GS1 URI of every EPC
    bool localTime = false; // watch: times of day in the local zone, not UTC
    // inventory --report and watch: the tags' presence (docs/reads.md)
    ReportMode report = ReportMode::Reads;
    std::chrono::milliseconds reportInterval{0}; // ReportMode::Interval
    std::chrono::milliseconds departAfter{5000}; // --depart-after
    std::size_t maxTags = 100000;                // --max-tags
    reads::TagFilter tagFilter;                  // --epc-prefix, --exclude-prefix, --match
    // config: the settings to write, in the order of "Set Parameter"; defaults: those of
    // "Default Parameter"
    config::ParameterChoice settings;
    bool defaults = false;
    std::optional<int> band;                     // config --band, until checked with --channels
    std::optional<std::pair<int, int>> channels; // config --channels MIN-MAX
    // decode
    std::vector<std::vector<std::uint8_t>> epcs;
    bool tagUri = false; // the tag URI, with the filter value, in place of the pure identity
    // inventory --mqtt: what the command line said, and the publisher's settings made of it
    // (with the password) once every --mqtt option checked out
    mqtt::PublisherArgs mqtt;
    std::optional<mqtt::PublisherOptions> publisher;
    std::string mqttWarning; // said on stderr before the port opens (a password file others read)
    std::string haDiscoveryPrefix; // --mqtt-ha-discovery; empty: no Home Assistant discovery
    // inventory --http-post: the same for the webhook publisher (with the token)
    http::WebhookArgs http;
    std::optional<http::WebhookSettings> webhook;
    std::string httpWarning;
    // inventory --epcis: the document's file and the read point of its events (empty: the
    // reader's own, epcis::readerReadPoint)
    std::string epcisFile;
    std::string epcisReadPoint;
    // the Gen2 tag a targeted command addresses
    proto::G2Target target;
    // Gen2 memory
    std::uint8_t bank = 2;
    std::uint8_t wordAddress = 0;
    std::uint8_t words = 0;
    bool tid = false; // read --tid: the TID whole, of every tag or of the tag of --epc
    std::vector<std::uint8_t> data; // write: whole words; 6b write: bytes; 6b condition content
    bool block = false;             // write with WriteBlock_G2
    Password password{};
    Password killPassword{};
    // lock
    std::uint8_t area = 0;
    std::uint8_t level = 0;
    // write-epc
    std::vector<std::uint8_t> newEpc;
    // protect --any: the first tag that answers; write-epc --any: also when several answer
    bool any = false;
    EasAction eas = EasAction::Check;
    // permanent and destructive commands run only with --yes
    bool yes = false;
    // 18000-6B
    proto::Iso6bId id{};
    std::uint8_t byteAddress = 0;
    std::uint8_t count = 0;
    std::optional<proto::Iso6bCondition> condition;
    // encode (the EPCs go into epcs)
    int filter = 0;
    // commission
    bool lock = false;
    bool lockUser = false;  // commission --lock-user
    bool permalock = false; // commission --permalock, only with --yes
    bool overwrite = false;
    bool allowOverlap = false;
    bool commissionReport = false;
    bool noHeader = false;
    CommissionArgs commission;
    // llrp --listen
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 5084;
};

// What is wrong with a command line, naming the option, and the command whose help tells how
// to get it right ("6b read"; empty when no command was recognised).
struct UsageError {
    std::string message;
    std::string command;
};

// The options, or what is wrong with the command line. Every value is checked here, so that a
// command never opens the port with a value the reader would refuse.
std::variant<Options, UsageError> parseCommandLine(const std::vector<std::string>& args);

// The three lines at most of a usage error on stderr: "vq-uhf: <message>" and where to look.
std::string usageErrorText(const UsageError& error);

// inventory --follow and watch run until a signal: it is their ordinary end.
bool runsUntilSignal(const Options& o);

std::string generalHelp();
std::string commandHelp(Command command);
// "vq-uhf 0.1.0"
std::string versionText();

} // namespace vq::cli
