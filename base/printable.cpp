#include "base/printable.h"

#include <cstdint>

namespace vq::base {

namespace {

// Length of the well-formed UTF-8 sequence at the start of s (1-4), or 0 when it is not one:
// a stray continuation byte, an overlong form, a surrogate, past U+10FFFF or cut short.
std::size_t utf8SequenceLength(std::string_view s, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < min || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

void appendEscaped(std::string& out, std::uint8_t byte) {
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case 0x1B:
        out += "\\e";
        return;
    default:
        break;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

} // namespace

std::string printable(std::string_view value, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    std::size_t pos = 0;
    while (pos < value.size() && shown < limit) {
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceLength(value.substr(pos), codePoint);
        if (length == 0) {
            appendEscaped(out, static_cast<std::uint8_t>(value[pos]));
            pos += 1;
        } else if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
            // A C1 control is escaped as its code point, which is what a terminal acts on.
            appendEscaped(out, static_cast<std::uint8_t>(codePoint));
            pos += length;
        } else {
            out.append(value.substr(pos, length));
            pos += length;
        }
        ++shown;
    }
    if (pos < value.size())
        out += "...(+" + std::to_string(value.size() - pos) + " bytes)";
    return out;
}

std::string quoted(std::string_view value, std::size_t limit) {
    return "'" + printable(value, limit) + "'";
}

} // namespace vq::base
