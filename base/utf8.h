// UTF-8 as the messages and the MQTT topics read it: one character at a time, telling a
// well-formed character from bytes that are not UTF-8 and from an encoded UTF-16 surrogate.
#pragma once

#include <cstddef>
#include <string_view>

namespace vq::base {

struct Utf8Char {
    // NotUtf8: a stray continuation byte, an overlong form, past U+10FFFF or cut short.
    // Surrogate: U+D800-U+DFFF encoded as if it were a character, which is what a UTF-16 text
    // with a lone half becomes when it is converted unit by unit.
    enum class Kind { Ok, NotUtf8, Surrogate } kind;
    char32_t codePoint = 0; // set for Ok and Surrogate
    std::size_t length = 1; // bytes of the sequence for Ok and Surrogate
};

// The character at the start of s (which is not empty).
Utf8Char decodeUtf8At(std::string_view s);

// A C0 or C1 control or DEL: what a terminal acts on instead of showing.
constexpr bool isControlCodePoint(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace vq::base
