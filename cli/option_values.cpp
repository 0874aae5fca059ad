/*
 * Turns the text of command line options into typed fields of Options, or into a message that
 * names the option. Most readers hand the text to a shared helper (numberIn, secondsIn,
 * presenceSeconds, indexOf) or to a parser of another module, check the range, and store after
 * that, so a refused value usually leaves its field as it was. readPort and readNonZeroPassword
 * change their fields before the verdict, so a caller has to drop the options once a Problem comes
 * back. Ranges in the messages mostly come from the same constants as the checks.
 */
#include "option_values.h"

#include "reads/presence_tracker.h"

#include "base/printable.h"
#include "config/band_plan.h"
#include "config/reader_info.h"
#include "epcis/read_point.h"
#include "http/webhook_url.h"
#include "llrp/server.h"
#include "mqtt/broker_url.h"
#include "mqtt/ha_discovery.h"
#include "mqtt/topics.h"
#include "protocol/hex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <span>
#include <utility>

namespace vq::cli {

// last replaces the comma before the final name and brings its own spaces: three names with " or "
// give "a, b or c", two give "a or b", one stands alone and none gives an empty text.
std::string listOf(const std::vector<std::string>& names, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? last : ", ";
        }
        text += names[i];
    }
    return text;
}

std::string baudRates() {
    std::vector<std::string> rates;
    for (const proto::BaudRate& rate : proto::kBaudRates) {
        rates.push_back(std::to_string(rate.bitsPerSecond));
    }
    return listOf(rates, " or ");
}

namespace {

// Takes the whole text or nothing: from_chars accepts no leading blank or plus sign, and the ptr
// != end test refuses trailing characters, as in "12x". It does accept a minus sign, so callers
// check the lower bound too.
std::optional<long> parseNumber(const std::string& text, int base = 10) {
    long value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // A 0x prefix counts in the decimal case alone: "0x1F" gives 31 there, while with base 16
    // parsing stops at the x and the text is refused. The length test leaves a bare "0x" to fail
    // as a decimal number.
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

// Both bounds are inclusive. Callers rely on this check for their narrowing casts, so a bound
// raised above the target type's range would cut values off without a message.
std::optional<long> numberIn(const std::string& text, long low, long high) {
    const auto n = parseNumber(text);
    if (!n || *n < low || *n > high) {
        return std::nullopt;
    }
    return n;
}

// A number of seconds, decimals allowed, in (0, most] (or [0, most] with zero allowed).
std::optional<double> secondsIn(const std::string& v, double most, bool zeroAllowed) {
    double seconds = -1;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
    // Written as !(seconds >= 0) so that "nan", which from_chars parses, is refused: comparisons
    // with it are false. "inf" falls to the upper bound. Exponents are accepted, so "1e1" means 10
    // seconds.
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !(seconds >= 0) ||
        (!zeroAllowed && seconds == 0) || seconds > most) {
        return std::nullopt;
    }
    return seconds;
}

// The size must match out exactly before the copy, which writes as many bytes as were parsed and
// checks nothing itself. name appears just in the message, so both password options share this.
Problem password(Password& out, const char* name, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    if (!bytes || bytes->size() != out.size()) {
        return std::string(name) + " takes 8 hex digits, not " + quoted(v);
    }
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return std::nullopt;
}

// The index of v among names, for the banks, lock areas and lock levels.
std::optional<std::uint8_t> indexOf(std::span<const char* const> names, const std::string& v) {
    // The position in the table is the stored code, so reordering kBankNames, kLockAreaNames or
    // kLockLevelNames changes what a name means. The match is exact, including case.
    const auto it = std::ranges::find(names, v);
    if (it == names.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(it - names.begin());
}

// Shared by two commands' --addr: with even set, 6 passes and 7 gets its own message, since the
// number is in range but would start in the middle of a two-word block.
Problem wordAddress(Options& o, const std::string& v, bool even) {
    const auto n = numberIn(v, 0, 255);
    if (!n) {
        return "--addr takes a word address 0 to 255, not " + quoted(v);
    }
    if (even && *n % 2 != 0) {
        return "--addr takes the even word address of a two-word block, not " + quoted(v);
    }
    o.wordAddress = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

} // namespace

// Clears both port fields first, so a later --port replaces an earlier one of the other kind, and
// port and portPath are never both set on return. "auto" is expressed by leaving both empty.
Problem readPort(Options& o, const std::string& v) {
    o.port.reset();
    o.portPath.clear();
    if (v == "auto") {
        return std::nullopt;
    }
    // The number is tried before the path. Text that is no number from 1 to 99 needs a slash to
    // count as a path, so "/dev/ttyUSB0" is taken, while "ttyUSB0" and "100" are refused.
    if (const auto n = numberIn(v, 1, 99)) {
        o.port = static_cast<int>(*n);
    } else if (v.find('/') != std::string::npos) {
        o.portPath = v; // resolved to its COM number when the command opens it
    } else {
        return "--port takes a COM number 1 to 99, 'auto' or a device path (/dev/ttyUSB0, "
               "/dev/serial/by-id/...), not " +
               quoted(v);
    }
    return std::nullopt;
}

namespace {

// Compares texts rather than numbers, so a rate must be written just as the table prints it:
// "9600" matches, "09600" and "0x2580" do not.
std::optional<std::uint8_t> baudCodeOfRate(const std::string& v) {
    for (const proto::BaudRate& rate : proto::kBaudRates) {
        if (std::to_string(rate.bitsPerSecond) == v) {
            return rate.code;
        }
    }
    return std::nullopt;
}

} // namespace

Problem readBaud(Options& o, const std::string& v) {
    const auto code = baudCodeOfRate(v);
    if (!code) {
        return "--baud takes " + baudRates() + ", not " + quoted(v);
    }
    o.baudCode = *code;
    return std::nullopt;
}

Problem readAddress(Options& o, const std::string& v) {
    // The text is hexadecimal without a prefix: "10" means 16. The test for negative numbers below
    // is needed because "-1" parses as well.
    const auto n = parseNumber(v, 16);
    if (!n || *n < 0 || *n > 0xFF) {
        return "--address takes two hex digits, not " + quoted(v);
    }
    o.address = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

// Stores the name without opening the file, so a path that cannot be written is not noticed here.
Problem readTrace(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--trace takes a file name");
    }
    o.traceFile = v;
    return std::nullopt;
}

// The parser fills problem with the reason, which goes into the message. Host and port are stored
// together, so a refused address cannot leave a new host with an old port.
Problem readListen(Options& o, const std::string& v) {
    std::string problem;
    const auto a = llrp::parseListenAddress(v, problem);
    if (!a) {
        return "--listen takes ADDR:PORT: " + problem + ", not " + quoted(v);
    }
    o.listenHost = a->host;
    o.listenPort = a->port;
    return std::nullopt;
}

Problem readRounds(Options& o, const std::string& v) {
    const auto n = numberIn(v, 1, kMaxRounds);
    if (!n) {
        return "--rounds takes a number 1 to " + std::to_string(kMaxRounds) + ", not " + quoted(v);
    }
    o.rounds = static_cast<int>(*n);
    return std::nullopt;
}

Problem readMqttUrl(Options& o, const std::string& v) {
    // The URL alone, for a message that names the option; the password and the files are
    // checked with the other --mqtt options (checkMqtt).
    if (const auto url = mqtt::parseBrokerUrl(v); !url.ok) {
        return "--mqtt: " + url.error;
    }
    // The parse result served as a check and is dropped; the URL is kept as typed.
    o.mqtt.url = v;
    return std::nullopt;
}

// topicError returns the reason for a refusal, or nothing for a usable topic, so an engaged
// optional means failure here, the reverse of the parsing helpers above.
Problem readMqttTopic(Options& o, const std::string& v) {
    if (const auto why = mqtt::topicError(v)) {
        return "--mqtt-topic: " + *why;
    }
    o.mqtt.topic = v;
    return std::nullopt;
}

// Storing the prefix is separate from the topic: haDiscoveryPrefix lies in the options themselves,
// not among the publisher's settings in o.mqtt.
Problem readMqttHaDiscovery(Options& o, const std::string& v) {
    if (const auto why = mqtt::haPrefixError(v)) {
        return "--mqtt-ha-discovery: " + *why;
    }
    o.haDiscoveryPrefix = v;
    return std::nullopt;
}

Problem readMqttCaFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--mqtt-cafile takes a file name");
    }
    o.mqtt.caFile = v;
    return std::nullopt;
}

Problem readMqttPasswordFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--mqtt-password-file takes a file name");
    }
    o.mqtt.passwordFile = v;
    return std::nullopt;
}

// The lower bound of 1 keeps a queue without room for a single message out of the settings.
Problem readMqttQueue(Options& o, const std::string& v) {
    const auto n = numberIn(v, 1, kMaxMqttQueue);
    if (!n) {
        return "--mqtt-queue takes a number of reads 1 to " + std::to_string(kMaxMqttQueue) +
               ", not " + quoted(v);
    }
    o.mqtt.queue = static_cast<std::size_t>(*n);
    return std::nullopt;
}

// Zero is allowed here, unlike for --duration. Decimals are kept to the millisecond: "1.5" becomes
// 1500 ms, and "0.0004" rounds to 0.
Problem readMqttDrain(Options& o, const std::string& v) {
    const auto seconds = secondsIn(v, kMaxMqttDrainSeconds, true);
    if (!seconds) {
        return "--mqtt-drain takes seconds 0 to " + std::to_string(kMaxMqttDrainSeconds) +
               ", not " + quoted(v);
    }
    o.mqtt.drain = std::chrono::milliseconds(std::llround(*seconds * 1000));
    return std::nullopt;
}

Problem readHttpUrl(Options& o, const std::string& v) {
    // The URL alone; the files are checked with the other --http options (checkHttp).
    if (const auto url = http::parseWebhookUrl(v); !url.ok) {
        return "--http-post: " + url.error;
    }
    o.http.url = v;
    return std::nullopt;
}

Problem readHttpCaFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--http-cafile takes a file name");
    }
    o.http.caFile = v;
    return std::nullopt;
}

Problem readHttpTokenFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--http-token-file takes a file name");
    }
    o.http.tokenFile = v;
    return std::nullopt;
}

// The batch size is checked on its own; it is not compared with --http-queue here, so the order of
// the two options on the command line does not matter.
Problem readHttpBatch(Options& o, const std::string& v) {
    const auto n = numberIn(v, 1, kMaxHttpBatch);
    if (!n) {
        return "--http-batch takes a number of items 1 to " + std::to_string(kMaxHttpBatch) +
               ", not " + quoted(v);
    }
    o.http.batch = static_cast<std::size_t>(*n);
    return std::nullopt;
}

Problem readHttpLinger(Options& o, const std::string& v) {
    // Linger is given in whole milliseconds, not in seconds like the drain time: "250" is 250 ms,
    // and "0.25" is refused because numberIn takes no decimals. Zero is a valid value.
    const auto n = numberIn(v, 0, kMaxHttpLingerMs);
    if (!n) {
        return "--http-linger takes ms 0 to " + std::to_string(kMaxHttpLingerMs) + ", not " +
               quoted(v);
    }
    o.http.linger = std::chrono::milliseconds(*n);
    return std::nullopt;
}

Problem readHttpQueue(Options& o, const std::string& v) {
    const auto n = numberIn(v, 1, kMaxHttpQueue);
    if (!n) {
        return "--http-queue takes a number of items 1 to " + std::to_string(kMaxHttpQueue) +
               ", not " + quoted(v);
    }
    o.http.queue = static_cast<std::size_t>(*n);
    return std::nullopt;
}

// Same rule as readMqttDrain: zero passes, and the seconds are rounded to the nearest millisecond,
// so "2.25" is stored as 2250 ms.
Problem readHttpDrain(Options& o, const std::string& v) {
    const auto seconds = secondsIn(v, kMaxHttpDrainSeconds, true);
    if (!seconds) {
        return "--http-drain takes seconds 0 to " + std::to_string(kMaxHttpDrainSeconds) +
               ", not " + quoted(v);
    }
    o.http.drain = std::chrono::milliseconds(std::llround(*seconds * 1000));
    return std::nullopt;
}

Problem readEpcisFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--epcis takes a file name");
    }
    o.epcisFile = v;
    return std::nullopt;
}

// The rules for a read point are those of epcis::readPointError, whose text completes the message;
// the value is stored as typed.
Problem readEpcisReadPoint(Options& o, const std::string& v) {
    if (const auto why = epcis::readPointError(v)) {
        return "--epcis-read-point: " + *why;
    }
    o.epcisReadPoint = v;
    return std::nullopt;
}

Problem readDuration(Options& o, const std::string& v) {
    const auto seconds = secondsIn(v, kMaxDurationSeconds, false);
    // The extra lower limit keeps the stored duration at 1 ms or more. Without it "0.0004" would
    // pass as greater than zero and then round to a duration of 0 ms.
    if (!seconds || *seconds < 0.001) {
        return "--duration takes seconds, more than 0 and at most " +
               std::to_string(kMaxDurationSeconds) + ", not " + quoted(v);
    }
    o.duration = std::chrono::milliseconds(std::llround(*seconds * 1000));
    return std::nullopt;
}

namespace {

// --depart-after and --report interval=S: 0.1 to 86400 s, kept to the millisecond.
std::optional<std::chrono::milliseconds> presenceSeconds(const std::string& v) {
    using Settings = reads::PresenceSettings;
    // kLongest counts milliseconds and is turned to double before the division, so that a limit
    // that is no whole number of seconds would keep its fraction.
    const auto seconds =
        secondsIn(v, static_cast<double>(Settings::kLongest.count()) / 1000, false);
    if (!seconds) {
        return std::nullopt;
    }
    const std::chrono::milliseconds ms(std::llround(*seconds * 1000));
    // The limits are tested after rounding, on the value that will be stored. With a shortest time
    // of 100 ms, "0.0996" rounds to 100 and passes, while "0.04" gives 40 and is refused.
    if (ms < Settings::kShortest || ms > Settings::kLongest) {
        return std::nullopt;
    }
    return ms;
}

// Written out by hand for both options that use presenceSeconds, so it has to be changed together
// with kShortest and kLongest.
const std::string kPresenceSecondsRange = "seconds 0.1 to 86400";

} // namespace

// The words must match exactly. reads and events change the mode and leave reportInterval alone;
// the interval form sets mode and time together, after the time has been accepted.
Problem readReport(Options& o, const std::string& v) {
    if (v == "reads" || v == "events") {
        o.report = v == "reads" ? ReportMode::Reads : ReportMode::Events;
        return std::nullopt;
    }
    if (v.starts_with("interval=")) {
        // 9 is the length of "interval=": "interval=2.5" leaves "2.5", stored as 2500 ms. With
        // nothing after the equals sign the rest is empty, which secondsIn refuses.
        const auto every = presenceSeconds(v.substr(9));
        if (!every) {
            return "--report interval=S takes " + kPresenceSecondsRange + ", not " + quoted(v);
        }
        o.report = ReportMode::Interval;
        o.reportInterval = *every;
        return std::nullopt;
    }
    return "--report takes reads, events or interval=S, not " + quoted(v);
}

Problem readDepartAfter(Options& o, const std::string& v) {
    const auto after = presenceSeconds(v);
    if (!after) {
        return "--depart-after takes " + kPresenceSecondsRange + ", not " + quoted(v);
    }
    o.departAfter = *after;
    return std::nullopt;
}

// The upper bound is the command line's own limit; the cast to an unsigned size is sound because
// the lower bound of 1 has excluded negative numbers.
Problem readMaxTags(Options& o, const std::string& v) {
    const auto n = numberIn(v, 1, kMaxTrackedTags);
    if (!n) {
        return "--max-tags takes a number of tags 1 to " + std::to_string(kMaxTrackedTags) +
               ", not " + quoted(v);
    }
    o.maxTags = static_cast<std::size_t>(*n);
    return std::nullopt;
}

// The prefix is checked before the filter sees it, so a refused one leaves tagFilter unchanged.
// readExcludePrefix applies the same check and differs in the side of the filter it calls.
Problem readEpcPrefix(Options& o, const std::string& v) {
    if (const auto why = reads::TagFilter::prefixProblem(v)) {
        return "--epc-prefix " + quoted(v) + ": " + *why;
    }
    o.tagFilter.include(v);
    return std::nullopt;
}

Problem readExcludePrefix(Options& o, const std::string& v) {
    if (const auto why = reads::TagFilter::prefixProblem(v)) {
        return "--exclude-prefix " + quoted(v) + ": " + *why;
    }
    o.tagFilter.exclude(v);
    return std::nullopt;
}

// The parser returns a pattern or an error text. On success the pattern is moved into the filter,
// so parsed must not be used after that call.
Problem readMatch(Options& o, const std::string& v) {
    auto parsed = gs1::EpcPattern::parse(v);
    if (!parsed.pattern) {
        return "--match " + parsed.error;
    }
    o.tagFilter.match(std::move(*parsed.pattern));
    return std::nullopt;
}

// Stored in settings, the values meant for the reader's configuration, rather than beside the port
// options.
Problem readPower(Options& o, const std::string& v) {
    const auto n = numberIn(v, 0, proto::kMaxPower);
    if (!n) {
        return "--power takes 0 to " + std::to_string(proto::kMaxPower) + " dBm, not " + quoted(v);
    }
    o.settings.power = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

Problem readBand(Options& o, const std::string& v) {
    // The lookup covers names and numeric codes alike, as the message says. Codes count from 0,
    // hence kBandCount - 1 as the last one.
    const auto code = config::bandCodeOfName(v);
    if (!code) {
        return "--band takes " + config::bandNameList() + " (any case) or a code 0 to " +
               std::to_string(config::kBandCount - 1) + ", not " + quoted(v);
    }
    o.band = *code;
    return std::nullopt;
}

Problem readChannels(Options& o, const std::string& v) {
    const auto dash = v.find('-');
    const auto low = numberIn(v.substr(0, dash), 0, 63);
    // Without a dash there is no upper number, and this test is needed: npos + 1 wraps to 0, so
    // "7" would otherwise be read a second time and pass as 7-7. With "4-40" the parts are "4" and
    // "40"; in "-5" the lower part is empty and refused.
    const auto high =
        dash == std::string::npos ? std::nullopt : numberIn(v.substr(dash + 1), 0, 63);
    if (!low || !high) {
        return "--channels takes MIN-MAX, two channel numbers of the band (as 4-40), not " +
               quoted(v);
    }
    o.channels = {static_cast<int>(*low), static_cast<int>(*high)};
    return std::nullopt;
}

// The number counts steps of 100 ms and is stored unconverted, so 10 stands for one second.
Problem readScanTime(Options& o, const std::string& v) {
    const auto n = numberIn(v, config::kMinScanTime, config::kMaxScanTime);
    if (!n) {
        return "--scan-time takes " + std::to_string(config::kMinScanTime) + " to " +
               std::to_string(config::kMaxScanTime) + " (x 100 ms), not " + quoted(v);
    }
    o.settings.scanTime = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

Problem readNewAddress(Options& o, const std::string& v) {
    const auto n = parseNumber(v, 16);
    // The limit is kMaxAddress, not FF as in readAddress, because the broadcast address cannot be
    // given to a reader. The result goes to settings.address and leaves o.address as it is, so one
    // command can carry both.
    if (!n || *n < 0 || *n > proto::kMaxAddress) {
        return "--new-address takes two hex digits 00 to " + proto::hexDigits(proto::kMaxAddress) +
               " (FF is the broadcast address), not " + quoted(v);
    }
    o.settings.address = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

// Shares the table lookup with --baud but fills settings.baudCode, so the rate of the current
// connection in o.baudCode stays untouched.
Problem readNewBaud(Options& o, const std::string& v) {
    const auto code = baudCodeOfRate(v);
    if (!code) {
        return "--new-baud takes " + baudRates() + ", not " + quoted(v);
    }
    o.settings.baudCode = *code;
    return std::nullopt;
}

Problem readInterval(Options& o, const std::string& v) {
    const auto n = numberIn(v, 0, kMaxIntervalMs);
    if (!n) {
        return "--interval takes a number of ms 0 to " + std::to_string(kMaxIntervalMs) + ", not " +
               quoted(v);
    }
    o.intervalMs = static_cast<int>(*n);
    return std::nullopt;
}

// Names are compared exactly, so "CSV" is refused. A new format needs a row in the table and a
// mention in the message, which is written out separately.
Problem readFormat(Options& o, const std::string& v) {
    static const std::pair<const char*, OutputFormat> kFormats[] = {
        {"text", OutputFormat::Text}, {"csv", OutputFormat::Csv}, {"jsonl", OutputFormat::Jsonl}};
    for (const auto& [name, format] : kFormats) {
        if (v == name) {
            o.format = format;
            return std::nullopt;
        }
    }
    return "--format takes text, csv or jsonl, not " + quoted(v);
}

Problem readEpc(Options& o, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    // Only the upper length is tested, so an odd number of bytes such as "ABCDEF" passes, unlike
    // in readNewEpc, which wants whole words. The message counts digits, two for each byte.
    if (!bytes || bytes->size() > proto::kMaxEpcBytes) {
        return "--epc takes an even number of hex digits, at most " +
               std::to_string(2 * proto::kMaxEpcBytes) + ", not " + quoted(v);
    }
    o.target.epc = *bytes;
    return std::nullopt;
}

namespace {

// Serves mask address and mask length, which share the range of one byte; out selects the field
// and name the option shown in the message.
Problem maskPosition(std::uint8_t& out, const char* name, const std::string& v) {
    const auto n = numberIn(v, 0, 255);
    if (!n) {
        return std::string(name) + " takes a byte position 0 to 255, not " + quoted(v);
    }
    out = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

} // namespace

Problem readMaskAddress(Options& o, const std::string& v) {
    return maskPosition(o.target.maskAdr, "--mask-addr", v);
}

Problem readMaskLength(Options& o, const std::string& v) {
    return maskPosition(o.target.maskLen, "--mask-len", v);
}

// Stores the bank's position in kBankNames. The message lists the names by hand, so a new bank has
// to be added there too.
Problem readBank(Options& o, const std::string& v) {
    const auto bank = indexOf(kBankNames, v);
    if (!bank) {
        return "--bank takes tid, epc, user or reserved, not " + quoted(v);
    }
    o.bank = *bank;
    return std::nullopt;
}

Problem readWordAddress(Options& o, const std::string& v) {
    return wordAddress(o, v, false);
}

Problem readBlockAddress(Options& o, const std::string& v) {
    return wordAddress(o, v, true);
}

// Builds a reader for a command's own limit. The lambda copies most, so it stays valid after this
// call returns. most must not exceed 255, since the count is stored in one byte.
ValueReader wordCountUpTo(std::size_t most) {
    return [most](Options& o, const std::string& v) -> Problem {
        const auto n = numberIn(v, 1, static_cast<long>(most));
        if (!n) {
            return "--words takes a number 1 to " + std::to_string(most) + ", not " + quoted(v);
        }
        o.words = static_cast<std::uint8_t>(*n);
        return std::nullopt;
    };
}

Problem readWriteWords(Options& o, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    // The missing result is tested first, as the other tests dereference it. A word is two bytes:
    // "1234ABCD" is 4 bytes and so 2 words, while "123456" is 3 bytes and refused.
    if (!bytes || bytes->empty() || bytes->size() % 2 != 0 ||
        bytes->size() > proto::kMaxWriteBytes) {
        return "--data takes whole words, 4 hex digits each, 1 to " +
               std::to_string(proto::kMaxWriteBytes / 2) + " words, not " + quoted(v);
    }
    o.data = *bytes;
    return std::nullopt;
}

Problem readPassword(Options& o, const std::string& v) {
    return password(o.password, "--password", v);
}

Problem readNonZeroPassword(Options& o, const std::string& v) {
    // readPassword checks the form and stores the bytes; the zero test then looks at the stored
    // password, not at the text. A refused password is therefore already in the options when the
    // message is returned.
    if (auto why = readPassword(o, v)) {
        return why;
    }
    if (std::ranges::all_of(o.password, [](std::uint8_t b) { return b == 0; })) {
        return "--password must not be " + base::printable(v) +
               ": the reader refuses a zero access password here";
    }
    return std::nullopt;
}

Problem readKillPassword(Options& o, const std::string& v) {
    return password(o.killPassword, "--kill-password", v);
}

// The position in kLockAreaNames becomes the area code, found by the same lookup as for the banks
// and lock levels.
Problem readLockArea(Options& o, const std::string& v) {
    const auto area = indexOf(kLockAreaNames, v);
    if (!area) {
        return "--area takes kill, access, epc, tid or user, not " + quoted(v);
    }
    o.area = *area;
    return std::nullopt;
}

Problem readLockLevel(Options& o, const std::string& v) {
    const auto level = indexOf(kLockLevelNames, v);
    if (!level) {
        return "--level takes open, perma-open, secured or perma-secured, not " + quoted(v);
    }
    o.level = *level;
    return std::nullopt;
}

Problem readNewEpc(Options& o, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    // Tighter than readEpc: the new EPC must not be empty and must consist of whole words, so 12
    // bytes pass and 11 do not.
    if (!bytes || bytes->empty() || bytes->size() % 2 != 0 || bytes->size() > proto::kMaxEpcBytes) {
        return "--new-epc takes whole words, 4 hex digits each, 1 to " +
               std::to_string(proto::kMaxEpcBytes / 2) + " words, not " + quoted(v);
    }
    o.newEpc = *bytes;
    return std::nullopt;
}

Problem readDecodeEpc(Options& o, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    if (!bytes || bytes->empty() || bytes->size() > proto::kMaxEpcBytes) {
        return "decode takes EPCs of an even number of hex digits, 2 to " +
               std::to_string(2 * proto::kMaxEpcBytes) + ", not " + quoted(v);
    }
    // Appends instead of replacing, so repeated calls collect the EPCs in the order given. A
    // single byte is enough here, and whole words are not required.
    o.epcs.push_back(*bytes);
    return std::nullopt;
}

Problem readId(Options& o, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    // The length must be exact, because the copy below fills o.id from its start and would leave
    // old bytes behind a shorter value or run past the end with a longer one.
    if (!bytes || bytes->size() != proto::kIso6bIdBytes) {
        return "--id takes " + std::to_string(2 * proto::kIso6bIdBytes) + " hex digits, not " +
               quoted(v);
    }
    std::copy(bytes->begin(), bytes->end(), o.id.begin());
    return std::nullopt;
}

Problem readByteAddress(Options& o, const std::string& v) {
    // Addresses count from 0, so the last one is the memory size less 1. The size is cast to long
    // first to match numberIn's signed bounds.
    const auto n = numberIn(v, 0, static_cast<long>(proto::kIso6bMaxMemory) - 1);
    if (!n) {
        return "--addr takes a byte address 0 to " + std::to_string(proto::kIso6bMaxMemory - 1) +
               ", not " + quoted(v);
    }
    o.byteAddress = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

Problem readByteCount(Options& o, const std::string& v) {
    // Unlike the address, a count starts at 1, so a read of nothing is refused before the cast to
    // a byte.
    const auto n = numberIn(v, 1, static_cast<long>(proto::kIso6bMaxReadBytes));
    if (!n) {
        return "--count takes a number 1 to " + std::to_string(proto::kIso6bMaxReadBytes) +
               ", not " + quoted(v);
    }
    o.count = static_cast<std::uint8_t>(*n);
    return std::nullopt;
}

// Like wordCountUpTo, returns a reader that carries its own copy of the limit. Here most counts
// bytes, and an odd number is fine: with a limit of 4, "A1B2C3" is stored as 3 bytes.
ValueReader bytesUpTo(std::size_t most) {
    return [most](Options& o, const std::string& v) -> Problem {
        const auto bytes = proto::parseHex(v);
        if (!bytes || bytes->empty() || bytes->size() > most) {
            return "--data takes 1 to " + std::to_string(most) + " bytes, 2 hex digits each, not " +
                   quoted(v);
        }
        o.data = *bytes;
        return std::nullopt;
    };
}

Problem readCondition(Options& o, const std::string& v) {
    // The map is static, so it is built on the first call and reused afterwards. The words are
    // matched exactly, and an unknown one leaves o.condition unchanged.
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
    return std::nullopt;
}

} // namespace vq::cli
