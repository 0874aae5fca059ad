/*
 * Builds the topic names a publisher uses and checks whether a reads topic can be published to.
 * The status and events names share one rule for deriving a sibling, and topicError measures the
 * derived status name as well, so a topic that passes leaves room for it. Its checks run from
 * cheap whole-string tests to a character-by-character scan, and the first failure gives the
 * message.
 */
#include "topics.h"

#include "base/printable.h"
#include "base/utf8.h"

#include <cstdint>

namespace vq::mqtt {

std::string defaultReadsTopic(int com) {
    return "vq-uhf/COM" + std::to_string(com) + "/reads";
}

namespace {

// The topic beside the reads topic named `level`.
std::string besideReads(std::string_view readsTopic, std::string_view level) {
    constexpr std::string_view reads = "reads";
    if (readsTopic == reads)
        return std::string(level);
    // The slash test makes "reads" count only as a whole level: "a/reads" gives "a/status", but
    // "myreads" gives "myreads/status". The strict size comparison keeps the index from wrapping
    // below zero.
    if (readsTopic.size() > reads.size() && readsTopic.ends_with(reads) &&
        readsTopic[readsTopic.size() - reads.size() - 1] == '/')
        return std::string(readsTopic.substr(0, readsTopic.size() - reads.size())) +
               std::string(level);
    return std::string(readsTopic) + "/" + std::string(level);
}

} // namespace

std::string statusTopicFor(std::string_view readsTopic) {
    return besideReads(readsTopic, "status");
}

std::string eventsTopicFor(std::string_view readsTopic) {
    return besideReads(readsTopic, "events");
}

namespace {

// Besides the FDD0 to FDEF block, the mask catches the last two code points of each plane: 0x1FFFF
// & 0xFFFE is 0xFFFE.
bool isNonCharacter(char32_t cp) {
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFEu) == 0xFFFEu;
}

std::string hexCodePoint(char32_t cp) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    for (int shift = cp > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4)
        digits += kDigits[(cp >> shift) & 0xFu];
    return "U+" + digits;
}

} // namespace

std::optional<std::string> topicError(std::string_view topic) {
    if (topic.empty())
        return "MQTT topic is empty";
    const std::string quoted = "MQTT topic " + base::quoted(topic);
    // The status topic lies beside the reads and may be up to 7 bytes longer ("/status").
    const std::size_t statusBytes = statusTopicFor(topic).size();
    // For a topic not ending in the level "reads", 65528 bytes still pass (65535 with "/status")
    // and 65529 do not.
    if (topic.size() > kMaxTopicBytes || statusBytes > kMaxTopicBytes)
        return quoted + " is " + std::to_string(topic.size()) +
               " bytes long: a topic has at most " + std::to_string(kMaxTopicBytes) +
               " bytes, and its status topic (" + std::to_string(statusBytes) +
               " bytes) must fit too";
    if (topic.find_first_of("+#") != std::string_view::npos)
        return quoted + " contains a wildcard ('+' or '#'), which only subscriptions may use";
    // The first character a broker refuses, and the rule it breaks.
    std::size_t at = 0;
    std::string rule;
    // The offset advances only past accepted characters, so when a rule is set it still points at
    // the offending one, counted from zero in bytes.
    while (at < topic.size() && rule.empty()) {
        const base::Utf8Char c = base::decodeUtf8At(topic.substr(at));
        if (c.kind == base::Utf8Char::Kind::NotUtf8) {
            rule = "is not UTF-8";
        } else if (c.kind == base::Utf8Char::Kind::Surrogate) {
            rule = "contains a UTF-16 surrogate (" + hexCodePoint(c.codePoint) + ")";
        } else if (base::isControlCodePoint(c.codePoint)) {
            rule = "contains the control character " + hexCodePoint(c.codePoint);
        } else if (isNonCharacter(c.codePoint)) {
            rule = "contains the non-character " + hexCodePoint(c.codePoint);
        } else {
            at += c.length;
        }
    }
    if (!rule.empty())
        return quoted + " " + rule + " at byte " + std::to_string(at) +
               ": a broker takes no such topic";
    return std::nullopt;
}

} // namespace vq::mqtt
