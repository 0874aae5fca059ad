// The character sets of EPC fields and how a URI writes them, shared by the decoder and the
// encoder.
#pragma once

#include <cstdint>

namespace vq::gs1 {

// The characters string fields may hold: the GS1 AI encodable character set 82 (ISO 646).
constexpr bool isGs1Character(std::uint64_t c) {
    if (c >= 'A' && c <= 'Z') {
        return true;
    }
    if (c >= 'a' && c <= 'z') {
        return true;
    }
    if (c >= '0' && c <= '9') {
        return true;
    }
    switch (c) {
    case '!':
    case '"':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '_':
        return true;
    default:
        return false;
    }
}

// The characters of 6-bit fields (ADI-var): the ISO 646 code less its top bits. 0 for a value
// that is none of them.
constexpr char sixBitCharacter(std::uint64_t value) {
    if (value >= 1 && value <= 26) {
        return static_cast<char>('A' + value - 1);
    }
    if (value >= 48 && value <= 57) {
        return static_cast<char>('0' + value - 48);
    }
    switch (value) {
    case 35:
        return '#';
    case 45:
        return '-';
    case 47:
        return '/';
    default:
        return 0;
    }
}

// Characters of either set that a URI carries as %xx.
constexpr bool isEscapedInUri(char c) {
    switch (c) {
    case '#':
    case '"':
    case '%':
    case '&':
    case '/':
    case '<':
    case '>':
    case '?':
        return true;
    default:
        return false;
    }
}

} // namespace vq::gs1
