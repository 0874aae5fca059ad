// Readers of the option values of vq-uhf. Each reads one value into the options or says what is
// wrong with it, naming the option, so that a command never opens the port with a value the
// reader would refuse.
#pragma once

#include "options.h"

#include "base/printable.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vq::cli {

// What is wrong with the value, or nothing once it is stored.
using Problem = std::optional<std::string>;
using ValueReader = std::function<Problem(Options&, const std::string&)>;

// "a", "a and b", "a, b and c" (or another last conjunction), for messages that list choices.
std::string listOf(const std::vector<std::string>& names, const char* last);

// The command line's own limits, named once for the readers and the help texts.
inline constexpr long kMaxRounds = 100000;
inline constexpr long kMaxIntervalMs = 60000;
inline constexpr long kMaxMqttQueue = 10000000;
inline constexpr long kMaxMqttDrainSeconds = 3600;
inline constexpr long kMaxHttpBatch = 10000;
inline constexpr long kMaxHttpLingerMs = 60000;
inline constexpr long kMaxHttpQueue = 10000000;
inline constexpr long kMaxHttpDrainSeconds = 3600;
inline constexpr long kMaxDurationSeconds = 31 * 24 * 3600;
inline constexpr long kMaxTrackedTags = 10000000;

// 'value' quoted for a message, made safe to print.
using base::quoted;

// The port options every command takes.
Problem readPort(Options& o, const std::string& v);
Problem readBaud(Options& o, const std::string& v);
Problem readAddress(Options& o, const std::string& v);
Problem readTrace(Options& o, const std::string& v);

// "9600, 19200, 38400, 57600 or 115200", from the protocol's table.
std::string baudRates();

// inventory
Problem readRounds(Options& o, const std::string& v);
Problem readInterval(Options& o, const std::string& v);
Problem readListen(Options& o, const std::string& v);
Problem readFormat(Options& o, const std::string& v);
Problem readDuration(Options& o, const std::string& v);
// inventory and watch: the tags' presence and the filters before every output
Problem readReport(Options& o, const std::string& v);
Problem readDepartAfter(Options& o, const std::string& v);
Problem readMaxTags(Options& o, const std::string& v);
Problem readEpcPrefix(Options& o, const std::string& v);
Problem readExcludePrefix(Options& o, const std::string& v);
Problem readMatch(Options& o, const std::string& v);

// config: the reader's settings, in the ranges "Set Parameter" offers
Problem readPower(Options& o, const std::string& v);
Problem readBand(Options& o, const std::string& v);
Problem readChannels(Options& o, const std::string& v);
Problem readScanTime(Options& o, const std::string& v);
Problem readNewAddress(Options& o, const std::string& v);
Problem readNewBaud(Options& o, const std::string& v);

// inventory --mqtt: the publisher of the reads (docs/mqtt.md)
Problem readMqttUrl(Options& o, const std::string& v);
Problem readMqttTopic(Options& o, const std::string& v);
Problem readMqttCaFile(Options& o, const std::string& v);
Problem readMqttPasswordFile(Options& o, const std::string& v);
Problem readMqttQueue(Options& o, const std::string& v);
Problem readMqttDrain(Options& o, const std::string& v);
Problem readMqttHaDiscovery(Options& o, const std::string& v);

// inventory --http-post: the webhook publisher of the reads (docs/http.md)
Problem readHttpUrl(Options& o, const std::string& v);
Problem readHttpCaFile(Options& o, const std::string& v);
Problem readHttpTokenFile(Options& o, const std::string& v);
Problem readHttpBatch(Options& o, const std::string& v);
Problem readHttpLinger(Options& o, const std::string& v);
Problem readHttpQueue(Options& o, const std::string& v);
Problem readHttpDrain(Options& o, const std::string& v);

// inventory --epcis: the EPCIS 2.0 document of the tags seen (docs/epcis.md)
Problem readEpcisFile(Options& o, const std::string& v);
Problem readEpcisReadPoint(Options& o, const std::string& v);

// The Gen2 tag a targeted command addresses.
Problem readEpc(Options& o, const std::string& v);
Problem readMaskAddress(Options& o, const std::string& v);
Problem readMaskLength(Options& o, const std::string& v);

// Gen2 memory
Problem readBank(Options& o, const std::string& v);
Problem readWordAddress(Options& o, const std::string& v);
Problem readBlockAddress(Options& o, const std::string& v); // lock-block: even word addresses
ValueReader wordCountUpTo(std::size_t most);
Problem readWriteWords(Options& o, const std::string& v);
Problem readPassword(Options& o, const std::string& v);
// protect, unprotect and eas set|clear: the reader refuses a zero access password there.
Problem readNonZeroPassword(Options& o, const std::string& v);
Problem readKillPassword(Options& o, const std::string& v);
Problem readLockArea(Options& o, const std::string& v);
Problem readLockLevel(Options& o, const std::string& v);
Problem readNewEpc(Options& o, const std::string& v);
// One EPC to decode, added to the others.
Problem readDecodeEpc(Options& o, const std::string& v);

// 18000-6B
Problem readId(Options& o, const std::string& v);
Problem readByteAddress(Options& o, const std::string& v);
Problem readByteCount(Options& o, const std::string& v);
ValueReader bytesUpTo(std::size_t most);
Problem readCondition(Options& o, const std::string& v);

} // namespace vq::cli
