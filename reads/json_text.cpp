/*
 * Builds the JSON text of reads and failed rounds by appending to a string, so that many reads can
 * share one buffer. EPCs, URIs, devices and the driver's texts pass through appendJsonString,
 * which leans on utf8Length to tell characters from stray bytes. Both kinds of object take their
 * port and device members from appendPort. The ISO time and the hex code go between quotes as they
 * are, so they must need no escaping.
 */
#include "reads/json_text.h"

#include "protocol/hex.h"
#include "reads/iso_time.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace vq::reads {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8Length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The first byte is read without a size check, so s must not be empty.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid; the check also keeps the loop
    // below inside s.
    if (s.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29
        // = 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to 0xD800, F4
    // 90 80 80 to 0x110000.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return 0;
    }
    return length;
}

template <typename Number> void appendNumber(std::string& out, Number n) {
    // Room for the 20 digits of the largest 64-bit value; to_chars adds no terminator, so the
    // append goes by its end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

} // namespace

std::string jsonString(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

void appendJsonString(std::string& out, std::string_view text) {
    // text must not view out's own buffer, which this reserve may move.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    // EPCs, URIs and times are printable ASCII: the run up to the first byte that needs a look
    // of its own goes in at once.
    const auto plain = std::ranges::find_if(text, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b >= 0x80 || c == '"' || c == '\\';
    });
    const auto plainLength = static_cast<std::size_t>(plain - text.begin());
    out.append(text.substr(0, plainLength));
    text.remove_prefix(plainLength);
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = utf8Length(text);
        if (length == 0) {
            // U+FFFD in UTF-8. Just one byte is dropped, so the text resumes at the next: E2 82
            // before a quote gives two replacements, and the quote is still escaped.
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out.append(text.substr(0, length));
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
        text.remove_prefix(length);
    }
    out += '"';
}

void appendPort(std::string& out, int com, std::string_view device) {
    // The leading comma means that a member must already stand before this one in the object.
    out += ",\"port\":";
    appendNumber(out, com);
    out += ",\"device\":";
    if (device.empty()) {
        out += "null";
    } else {
        appendJsonString(out, device);
    }
}

void appendReadObject(std::string& out, const TagRead& read, std::string_view isoTime, bool withUri,
                      std::string_view device) {
    out += "{\"time\":\"";
    out += isoTime;
    out += "\",\"round\":";
    appendNumber(out, read.round);
    out += ",\"index\":";
    appendNumber(out, read.index);
    out += ",\"epc\":";
    appendJsonString(out, read.epc);
    if (withUri) {
        out += ",\"uri\":";
        appendJsonString(out, read.uri);
    }
    appendPort(out, read.com, device);
    out += ",\"com\":";
    appendNumber(out, read.com);
    out += '}';
}

std::string failedRoundObject(const Round& round) {
    // Only the low eight bits reach the output: a result of -1 shows as the byte 0xFF.
    const std::string code = proto::hexByte(static_cast<std::uint8_t>(round.result & 0xFF));
    std::string out = "{\"time\":\"" + isoUtc(round.time) +
                      "\",\"round\":" + std::to_string(round.number) + ",\"result\":\"" + code +
                      "\",\"text\":" + jsonString(round.resultText);
    if (!round.detail.empty()) {
        out += ",\"detail\":" + jsonString(round.detail);
    }
    appendPort(out, round.com, round.device);
    out += ",\"error\":\"" + code + "\",\"com\":" + std::to_string(round.com) + '}';
    return out;
}

} // namespace vq::reads
