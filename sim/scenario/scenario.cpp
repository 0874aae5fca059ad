/*
 * Turns JSON text into a Scenario, or into one message about the first field found wrong. Both
 * entry points hand their bytes to parseBytes, which lets Qt parse them, replaces numbers a double
 * cannot hold, and passes the document to parseDocument. From there each section has its own
 * function, which refuses unknown keys before it reads values through small typed helpers. The
 * helpers are given the field's path and throw FieldError with it; parseBytes catches that, so a
 * partly filled scenario is never returned.
 */
#include "sim/scenario/scenario.h"

#include "base/printable.h"
#include "protocol/codes.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

namespace vq::sim {

namespace {

// Thrown with the field's path; caught once at the top and turned into the message.
struct FieldError : std::runtime_error {
    // Path and reason are joined here, so what() is already the finished message that parseBytes
    // returns.
    FieldError(const std::string& field, const std::string& what)
        : std::runtime_error(field + ": " + what) {}
};

// A path in a message is shown whole up to this length, control bytes escaped.
constexpr std::size_t kPathLimit = 256;

constexpr std::size_t kMaxTidBytes = 128;
constexpr std::size_t kMaxUserBytes = 1024;
// Zero bytes given to a tag whose entry has no user field; 64 bytes make 32 words.
constexpr std::size_t kDefaultUserBytes = 64;
constexpr long long kMaxTagCapacity = 100000;
constexpr long long kMaxTagReadMs = 25500;

// Refuses a key outside known, so that a misspelt optional field is reported instead of silently
// leaving its default in place. An empty path stands for the top level and puts no dot before the
// key.
void checkKeys(const QJsonObject& object, const std::string& path,
               std::initializer_list<const char*> known) {
    for (const QString& key : object.keys()) {
        bool found = false;
        for (const char* name : known) {
            found = found || key == QLatin1String(name);
        }
        if (!found) {
            // The name comes from the file: quoted safely.
            throw FieldError(path + (path.empty() ? "" : ".") + base::printable(key.toStdString()),
                             "unknown field");
        }
    }
}

std::string join(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

// The index counts from zero as in the JSON array, so the third Gen2 entry is gen2[2].
std::string indexed(const char* list, qsizetype index) {
    return std::string(list) + "[" + std::to_string(index) + "]";
}

QJsonObject asObject(const QJsonValue& value, const std::string& path) {
    if (!value.isObject()) {
        throw FieldError(path, "not an object");
    }
    return value.toObject();
}

QJsonArray asArray(const QJsonValue& value, const std::string& path) {
    if (!value.isArray()) {
        throw FieldError(path, "not an array");
    }
    return value.toArray();
}

// Reads a whole number from min to max, both included. Qt hands JSON numbers over as doubles, so
// 3.0 passes as 3 while 3.5 is refused. The range is checked before the cast, because converting a
// double that long long cannot hold is undefined.
long long asInteger(const QJsonValue& value, const std::string& path, long long min,
                    long long max) {
    if (!value.isDouble()) {
        throw FieldError(path, "not a number");
    }
    const double number = value.toDouble();
    // The replacements made by clampHugeNumber are refused from here on: the largest double has no
    // fraction and fails the range check, while 1e-300 has the floor 0 and fails as no integer.
    if (number != std::floor(number)) {
        throw FieldError(path, "not an integer");
    }
    if (number < static_cast<double>(min) || number > static_cast<double>(max)) {
        throw FieldError(path, "out of range (" + std::to_string(min) + " to " +
                                   std::to_string(max) + ")");
    }
    return static_cast<long long>(number);
}

// The fallback is returned unchecked, so a caller must pass one that already suits its range. min
// and max have to stay within 0 to 255, or the cast would drop high bits.
std::uint8_t byteField(const QJsonObject& object, const std::string& path, const char* key,
                       std::uint8_t fallback, long long min = 0, long long max = 255) {
    if (!object.contains(QLatin1String(key))) {
        return fallback;
    }
    return static_cast<std::uint8_t>(
        asInteger(object.value(QLatin1String(key)), join(path, key), min, max));
}

// An absent flag counts as false. A present one must be a JSON boolean: 1 or "true" is refused,
// not converted.
bool boolField(const QJsonObject& object, const std::string& path, const char* key) {
    if (!object.contains(QLatin1String(key))) {
        return false;
    }
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) {
        throw FieldError(join(path, key), "not true or false");
    }
    return value.toBool();
}

// Hex text of whole bytes, between min and max bytes, optionally a whole number of words.
std::vector<std::uint8_t> hexField(const QJsonValue& value, const std::string& path,
                                   std::size_t min, std::size_t max, bool words) {
    if (!value.isString()) {
        throw FieldError(path, "not a text");
    }
    const auto bytes = proto::parseHex(value.toString().toStdString());
    if (!bytes) {
        throw FieldError(path, "not a hexadecimal text");
    }
    // A one-byte EPC breaks both this rule and the two-byte minimum; with the word test first, the
    // message names the odd length.
    if (words && bytes->size() % 2 != 0) {
        throw FieldError(path, "not a whole number of 16-bit words");
    }
    if (bytes->size() < min || bytes->size() > max) {
        throw FieldError(path, "length out of range (" + std::to_string(min) + " to " +
                                   std::to_string(max) + " bytes)");
    }
    return *bytes;
}

// An absent password is zero. Asking hexField for exactly four bytes is what allows
// passwordFromBytes to be given a bare pointer without a length.
std::uint32_t passwordField(const QJsonObject& object, const std::string& path, const char* key) {
    if (!object.contains(QLatin1String(key))) {
        return 0;
    }
    const auto bytes = hexField(object.value(QLatin1String(key)), join(path, key), 4, 4, false);
    return proto::passwordFromBytes(bytes.data());
}

// Starts from the defaults of ReaderParams and overwrites what the section gives. The frequency is
// the exception: it is rebuilt from band and channels even when none of them is present, so an
// empty section selects the whole of band 0.
ReaderParams readerSection(const QJsonValue& value) {
    ReaderParams r;
    const std::string path = "reader";
    const QJsonObject o = asObject(value, path);
    checkKeys(o, path,
              {"address", "version", "type", "protocols", "band", "min_channel", "max_channel",
               "power", "scan_time", "baud", "tag_capacity", "tag_read_ms"});
    r.address = byteField(o, path, "address", r.address, 0, proto::kMaxAddress);
    if (o.contains(QLatin1String("version"))) {
        const std::string vpath = join(path, "version");
        const QJsonArray v = asArray(o.value(QLatin1String("version")), vpath);
        if (v.size() != 2) {
            throw FieldError(vpath, "not a pair [major, minor]");
        }
        r.versionMajor = static_cast<std::uint8_t>(asInteger(v[0], vpath + "[0]", 0, 255));
        r.versionMinor = static_cast<std::uint8_t>(asInteger(v[1], vpath + "[1]", 0, 255));
    }
    r.type = byteField(o, path, "type", r.type);
    r.protocols = byteField(o, path, "protocols", r.protocols);

    // The band is read first because it sets the limit for both channels: a band of 50 channels
    // allows 0 to 49, which is also the range used when neither channel is given. Every code below
    // kBandCount must have a band, since the result of bandOfCode is dereferenced directly.
    const std::uint8_t band =
        byteField(o, path, "band", 0, 0, static_cast<long long>(proto::kBandCount) - 1);
    const long long lastChannel = proto::bandOfCode(band)->channels - 1;
    const std::uint8_t minChannel = byteField(o, path, "min_channel", 0, 0, lastChannel);
    const std::uint8_t maxChannel =
        byteField(o, path, "max_channel", static_cast<std::uint8_t>(lastChannel), 0, lastChannel);
    // Each channel was checked only against the band, so their order needs its own test. Equal
    // channels pass and leave a range of one.
    if (minChannel > maxChannel) {
        throw FieldError(join(path, "min_channel"), "above max_channel");
    }
    r.frequency = proto::encodeFrequency({band, minChannel, maxChannel});

    r.power = byteField(o, path, "power", r.power, 0, proto::kMaxPower);
    r.scanTime =
        byteField(o, path, "scan_time", r.scanTime, proto::kMinScanTime, proto::kMaxScanTime);
    // Read with the full byte range and then validated by lookup, so the set of codes stays in the
    // protocol code. The lookup also covers the default when the field is absent.
    r.baudCode = byteField(o, path, "baud", r.baudCode);
    if (!proto::baudRateOfCode(r.baudCode)) {
        throw FieldError(join(path, "baud"), "not a baud code (" + proto::baudCodeList() + ")");
    }
    // The limits here and for tag_read_ms do not fit a byte, so these two go to asInteger
    // directly; when absent they keep their defaults.
    if (o.contains(QLatin1String("tag_capacity"))) {
        r.tagCapacity =
            static_cast<std::size_t>(asInteger(o.value(QLatin1String("tag_capacity")),
                                               join(path, "tag_capacity"), 0, kMaxTagCapacity));
    }
    if (o.contains(QLatin1String("tag_read_ms"))) {
        r.tagReadMs = static_cast<std::uint32_t>(asInteger(
            o.value(QLatin1String("tag_read_ms")), join(path, "tag_read_ms"), 0, kMaxTagReadMs));
    }
    return r;
}

// The map is built once, on first use, from the kLockSettingNames table that dumpLine also uses,
// so a dumped word can be read back. Matching is exact, including case. A value that is not a text
// is treated like an unknown word.
LockBits lockSetting(const QJsonValue& value, const std::string& path) {
    static const std::map<QString, LockBits> kNames = [] {
        std::map<QString, LockBits> names;
        for (const auto& [name, bits] : kLockSettingNames) {
            names.emplace(QString::fromLatin1(name), bits);
        }
        return names;
    }();
    const auto found = value.isString() ? kNames.find(value.toString()) : kNames.end();
    if (found == kNames.end()) {
        // The names are spelt out in this message, so a new entry in kLockSettingNames has to be
        // added here too.
        throw FieldError(path, "not one of unlocked, permaunlocked, locked, permalocked");
    }
    return found->second;
}

std::vector<std::uint8_t> defaultTid(qsizetype index) {
    // An Impinj-class TID with the tag's position as its serial number.
    std::vector<std::uint8_t> tid{0xE2, 0x80, 0x11, 0x05, 0x20, 0x00, 0, 0, 0, 0, 0, 0};
    // Serials start at 1: index 0 ends in 00 01, and index 255 gives 256, which ends in 01 00.
    auto serial = static_cast<std::uint64_t>(index) + 1;
    // Fills bytes 11 down to 6 from the low end of the serial, which leaves it big-endian. The
    // condition compares the old i and then lowers it, so the last pass works on byte 6 and the
    // fixed prefix stays untouched.
    for (std::size_t i = tid.size(); i-- > 6; serial >>= 8) {
        tid[i] = static_cast<std::uint8_t>(serial & 0xFF);
    }
    return tid;
}

// Only epc is required. The tag is built from its memory and passwords first, and flags and locks
// are then applied through its setters. Whether the EPC is unique is left to parseDocument, which
// sees all entries.
Gen2Tag gen2Entry(const QJsonValue& value, qsizetype index) {
    const std::string path = indexed("gen2", index);
    const QJsonObject o = asObject(value, path);
    checkKeys(o, path,
              {"epc", "tid", "user", "kill_password", "access_password", "read_protected", "eas",
               "killed", "locks", "locked_user_blocks"});
    if (!o.contains(QLatin1String("epc"))) {
        throw FieldError(join(path, "epc"), "missing");
    }
    auto epc =
        hexField(o.value(QLatin1String("epc")), join(path, "epc"), 2, proto::kMaxEpcBytes, true);
    auto tid = o.contains(QLatin1String("tid")) ? hexField(o.value(QLatin1String("tid")),
                                                           join(path, "tid"), 0, kMaxTidBytes, true)
                                                : defaultTid(index);
    auto user =
        o.contains(QLatin1String("user"))
            ? hexField(o.value(QLatin1String("user")), join(path, "user"), 0, kMaxUserBytes, true)
            : std::vector<std::uint8_t>(kDefaultUserBytes, 0);
    const std::size_t userWords = user.size() / 2;
    Gen2Tag tag(std::move(epc), tid, user, passwordField(o, path, "kill_password"),
                passwordField(o, path, "access_password"));
    tag.setReadProtected(boolField(o, path, "read_protected"));
    tag.setEas(boolField(o, path, "eas"));
    tag.setKilled(boolField(o, path, "killed"));

    if (o.contains(QLatin1String("locks"))) {
        const std::string lpath = join(path, "locks");
        const QJsonObject locks = asObject(o.value(QLatin1String("locks")), lpath);
        checkKeys(locks, lpath, {"kill", "access", "epc", "tid", "user"});
        // Goes through the table, not the keys of the file, so a lock left out keeps the bits the
        // tag was built with. The names passed to checkKeys above must match the table: a name
        // found only there would be accepted and have no effect.
        for (const auto& [key, field] : kLockFieldNames) {
            if (locks.contains(QLatin1String(key))) {
                tag.setLockBits(field,
                                lockSetting(locks.value(QLatin1String(key)), join(lpath, key)));
            }
        }
    }
    if (o.contains(QLatin1String("locked_user_blocks"))) {
        const std::string bpath = join(path, "locked_user_blocks");
        const QJsonArray blocks = asArray(o.value(QLatin1String("locked_user_blocks")), bpath);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const std::string epath = bpath + "[" + std::to_string(i) + "]";
            // With fewer than two words the upper bound below would be negative and the range in
            // the message senseless. The test sits inside the loop, so an empty list is still
            // accepted for such a tag.
            if (userWords < 2) {
                throw FieldError(epath, "the tag has no user block");
            }
            // A block is named by its first word, so the last possible start is userWords - 2. The
            // default 32 words allow 0, 2 and so on to 30: 31 fails the range and 5 the test for
            // even. With 5 words the range ends at 3, and 2 is the last start accepted.
            const auto word = asInteger(blocks[i], epath, 0, static_cast<long long>(userWords) - 2);
            if (word % 2 != 0) {
                throw FieldError(epath, "not the first word of a two-word block (even)");
            }
            tag.permalockUserBlock(static_cast<std::uint16_t>(word));
        }
    }
    return tag;
}

// Only id is required. Without a memory field the tag is built from the id and an empty vector.
Iso6bTag iso6bEntry(const QJsonValue& value, qsizetype index) {
    const std::string path = indexed("iso6b", index);
    const QJsonObject o = asObject(value, path);
    checkKeys(o, path, {"id", "memory", "locked"});
    if (!o.contains(QLatin1String("id"))) {
        throw FieldError(join(path, "id"), "missing");
    }
    const auto idBytes = hexField(o.value(QLatin1String("id")), join(path, "id"), kIso6bIdBytes,
                                  kIso6bIdBytes, false);
    Iso6bTag::Id id{};
    std::copy(idBytes.begin(), idBytes.end(), id.begin());
    std::vector<std::uint8_t> memory;
    if (o.contains(QLatin1String("memory"))) {
        memory = hexField(o.value(QLatin1String("memory")), join(path, "memory"), kIso6bIdBytes,
                          kIso6bMaxMemory, false);
        // The first bytes of the memory are the id, so the two must agree. std::equal gets no end
        // for the memory; the minimum of kIso6bIdBytes passed to hexField keeps the comparison
        // within it.
        if (!std::equal(id.begin(), id.end(), memory.begin())) {
            throw FieldError(join(path, "memory"), "bytes 0-7 differ from the id");
        }
    }
    Iso6bTag tag(id, std::move(memory));
    if (o.contains(QLatin1String("locked"))) {
        const std::string lpath = join(path, "locked");
        const QJsonArray locked = asArray(o.value(QLatin1String("locked")), lpath);
        for (qsizetype i = 0; i < locked.size(); ++i) {
            // The bound is taken from the tag, not from the local vector, which has been moved
            // from by now and was empty if the file gave no memory.
            tag.lockByte(static_cast<std::size_t>(
                asInteger(locked[i], lpath + "[" + std::to_string(i) + "]", 0,
                          static_cast<long long>(tag.memory().size()) - 1)));
        }
    }
    return tag;
}

// Each section is optional, so an empty object gives a default Scenario. The sections are read in
// a fixed order, whatever their order in the file, and that decides which of several errors is
// reported.
Scenario parseDocument(const QJsonDocument& document) {
    if (!document.isObject()) {
        throw FieldError("top level", "not an object");
    }
    const QJsonObject root = document.object();
    checkKeys(root, "", {"reader", "gen2", "iso6b"});
    Scenario scenario;
    if (root.contains(QLatin1String("reader"))) {
        scenario.reader = readerSection(root.value(QLatin1String("reader")));
    }
    if (root.contains(QLatin1String("gen2"))) {
        const QJsonArray list = asArray(root.value(QLatin1String("gen2")), "gen2");
        // Maps each EPC to the entry that first used it. emplace leaves an existing entry alone,
        // so if entries 0 and 2 share an EPC, the message for gen2[2].epc points to gen2[0].
        std::map<std::vector<std::uint8_t>, qsizetype> epcs;
        for (qsizetype i = 0; i < list.size(); ++i) {
            Gen2Tag tag = gen2Entry(list[i], i);
            // Has to come before the push_back, which moves the tag and its EPC away.
            const auto [at, fresh] = epcs.emplace(tag.epc(), i);
            if (!fresh) {
                throw FieldError(indexed("gen2", i) + ".epc",
                                 "same EPC as " + indexed("gen2", at->second));
            }
            scenario.population.gen2.push_back(std::move(tag));
        }
    }
    if (root.contains(QLatin1String("iso6b"))) {
        const QJsonArray list = asArray(root.value(QLatin1String("iso6b")), "iso6b");
        // Works as for the Gen2 list but with its own map: ids are compared among the iso6b
        // entries alone.
        std::map<Iso6bTag::Id, qsizetype> ids;
        for (qsizetype i = 0; i < list.size(); ++i) {
            Iso6bTag tag = iso6bEntry(list[i], i);
            const auto [at, fresh] = ids.emplace(tag.id(), i);
            if (!fresh) {
                throw FieldError(indexed("iso6b", i) + ".id",
                                 "same id as " + indexed("iso6b", at->second));
            }
            scenario.population.iso6b.push_back(std::move(tag));
        }
    }
    return scenario;
}

// Holds the whole token to the JSON grammar: -0.5e3 passes, while 01, +1 and .5 do not. strtod is
// more lenient, so without this test 01e400 would be replaced by a valid number and its syntax
// error would be lost.
bool isJsonNumber(const std::string& token) {
    static const std::regex kNumber(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    return std::regex_match(token, kNumber);
}

// Qt refuses a whole document over one number beyond the range of a double (1e400), which
// would leave the field unnamed. Such a number is put back as the largest finite double of its
// sign (or the smallest for one too close to zero), so the field's own check refuses it by
// name. False when the error at offset is no such number.
bool clampHugeNumber(QByteArray& bytes, qsizetype offset) {
    const auto inNumber = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    // The offset may lie within the number or just behind it, so the token is sought forwards from
    // there and then backwards from its end. The limit to the size keeps an offset past the text
    // in bounds.
    qsizetype end = std::min(offset, bytes.size());
    while (end < bytes.size() && inNumber(bytes[end])) {
        ++end;
    }
    qsizetype begin = end;
    while (begin > 0 && inNumber(bytes[begin - 1])) {
        --begin;
    }
    const std::string token = bytes.mid(begin, end - begin).toStdString();
    if (token.empty() || !isJsonNumber(token)) {
        return false;
    }
    // strtod does not reset errno on success, so an old ERANGE would otherwise be taken for its
    // own.
    errno = 0;
    const double value = std::strtod(token.c_str(), nullptr);
    // A number that a double can hold means the parser objected to something else, so the text
    // stays as it is and the parser's error is reported.
    if (errno != ERANGE) {
        return false;
    }
    const bool negative = token[0] == '-';
    // Overflow returns an infinity and underflow a value close to zero, so isinf tells the two
    // apart. Both replacements lie within the range of a double and are not picked up a second
    // time.
    const char* replacement =
        std::isinf(value) ? (negative ? "-1.7976931348623157e308" : "1.7976931348623157e308")
                          : (negative ? "-1e-300" : "1e-300");
    bytes.replace(begin, end - begin, replacement);
    return true;
}

std::variant<Scenario, std::string> parseBytes(QByteArray bytes) {
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Qt stops at the first number it refuses, so each pass replaces one and parses again. The
    // loop ends because a pass leaves one such number fewer, or because clampHugeNumber declines
    // and the error stands.
    while (parseError.error == QJsonParseError::IllegalNumber &&
           clampHugeNumber(bytes, parseError.offset)) {
        document = QJsonDocument::fromJson(bytes, &parseError);
    }
    if (parseError.error != QJsonParseError::NoError) {
        return "top level: not valid JSON (" + parseError.errorString().toStdString() +
               " at offset " + std::to_string(parseError.offset) + ")";
    }
    // Only a FieldError becomes a message; other exceptions pass on to the caller.
    try {
        return parseDocument(document);
    } catch (const FieldError& error) {
        return std::string(error.what());
    }
}

} // namespace

std::variant<Scenario, std::string> parseScenario(const std::string& json) {
    return parseBytes(QByteArray::fromStdString(json));
}

std::variant<Scenario, std::string> loadScenarioFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return base::printable(path, kPathLimit) + ": cannot be read (" +
               file.errorString().toStdString() + ")";
    }
    // From here on a message names the field alone, without the path of the file.
    return parseBytes(file.readAll());
}

} // namespace vq::sim
