#include "topics.h"

#include "base/printable.h"

#include <cstdint>

namespace vq::mqtt {

std::string defaultReadsTopic(int com) {
    return "vq-uhf/COM" + std::to_string(com) + "/reads";
}

std::string statusTopicFor(std::string_view readsTopic) {
    constexpr std::string_view reads = "reads";
    if (readsTopic == reads)
        return "status";
    if (readsTopic.size() > reads.size() && readsTopic.ends_with(reads) &&
        readsTopic[readsTopic.size() - reads.size() - 1] == '/')
        return std::string(readsTopic.substr(0, readsTopic.size() - reads.size())) + "status";
    return std::string(readsTopic) + "/status";
}

namespace {

// One character of a topic, as UTF-8 reads it.
struct Decoded {
    enum class Kind { Ok, NotUtf8, Surrogate } kind;
    char32_t codePoint = 0;
    std::size_t length = 1;
};

// The UTF-8 sequence at the start of s. A surrogate is told apart from other ill-formed bytes:
// it is what a UTF-16 text with a lone half becomes when it is converted byte by byte.
Decoded decodeAt(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return {Decoded::Kind::Ok, lead, 1};
    std::size_t length = 0;
    char32_t cp = 0, min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07u, min = 0x10000;
    } else {
        return {Decoded::Kind::NotUtf8};
    }
    if (s.size() < length)
        return {Decoded::Kind::NotUtf8};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return {Decoded::Kind::NotUtf8};
        cp = (cp << 6) | (byte(i) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF)
        return {Decoded::Kind::NotUtf8};
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return {Decoded::Kind::Surrogate, cp, length};
    return {Decoded::Kind::Ok, cp, length};
}

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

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
    while (at < topic.size() && rule.empty()) {
        const Decoded c = decodeAt(topic.substr(at));
        if (c.kind == Decoded::Kind::NotUtf8) {
            rule = "is not UTF-8";
        } else if (c.kind == Decoded::Kind::Surrogate) {
            rule = "contains a UTF-16 surrogate (" + hexCodePoint(c.codePoint) + ")";
        } else if (isControl(c.codePoint)) {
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
