/*
 * Walks a value character by character, copying what a terminal can show and escaping the rest
 * until the limit is reached. decodeUtf8At tells well-formed characters from bytes that must be
 * escaped singly.
 */
#include "base/printable.h"

#include "base/utf8.h"

#include <cstdint>

namespace vq::base {

namespace {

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
    // High half first: 0x9B becomes \x9B.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

} // namespace

std::string printable(std::string_view value, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    std::size_t pos = 0;
    while (pos < value.size() && shown < limit) {
        const Utf8Char c = decodeUtf8At(value.substr(pos));
        if (c.kind != Utf8Char::Kind::Ok) {
            appendEscaped(out, static_cast<std::uint8_t>(value[pos]));
            // Moves one byte only, so that decoding can pick up again at the next byte. An encoded
            // surrogate, ED A0 80, thus comes out as three escapes.
            pos += 1;
        } else if (isControlCodePoint(c.codePoint)) {
            // A C1 control is escaped as its code point, which is what a terminal acts on.
            appendEscaped(out, static_cast<std::uint8_t>(c.codePoint));
            pos += c.length;
        } else {
            out.append(value.substr(pos, c.length));
            pos += c.length;
        }
        ++shown;
    }
    // The limit counts characters, the remainder bytes: "ABCDE" with limit 3 gives "ABC...(+2
    // bytes)".
    if (pos < value.size())
        out += "...(+" + std::to_string(value.size() - pos) + " bytes)";
    return out;
}

std::string quoted(std::string_view value, std::size_t limit) {
    return "'" + printable(value, limit) + "'";
}

} // namespace vq::base
