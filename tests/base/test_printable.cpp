/*
 * Pins down how text is made printable: control bytes and invalid UTF-8 come out as escapes, valid
 * characters pass, and a long value is cut with a count of the bytes left out.
 */
#include "base/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vq::base::printable;

TEST(Printable, ShowsControlsAndBrokenUtf8EscapedAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The explicit length keeps the NUL inside the string. The split literal stops \x9b from
    // swallowing the digits 31.
    const Case cases[] = {
        {"", ""},
        {"COM3", "COM3"},
        {"\x1b[2J", "\\e[2J"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x7f", "\\x7F"},
        {"\xc2\x9b"
         "31m",
         "\\x9B31m"},                                             // C1 CSI, as UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"}, // é and € pass
        {"\xff\xfe", "\\xFF\\xFE"},
        {"\xc0\xaf", "\\xC0\\xAF"},          // overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"}, // a lone surrogate
        {"\xe2\x82", "\\xE2\\x82"},          // cut short
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.in), c.out) << c.in;
}

TEST(Printable, CutsALongValueAndSaysHowMuchWasLeftOut) {
    const std::string longValue(131000, 'A');
    EXPECT_EQ(printable(longValue, 8), "AAAAAAAA...(+130992 bytes)");
    // The default limit is 64: 131000 - 64 = 130936.
    EXPECT_EQ(printable(longValue).size(), 64 + std::string("...(+130936 bytes)").size());
    // A value exactly at the limit is not cut.
    EXPECT_EQ(printable("12345678", 8), "12345678");
    // The limit counts characters, so an escaped or multi-byte character is never split.
    EXPECT_EQ(printable("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9...(+2 bytes)");
    // An escape prints two characters but counts as one.
    EXPECT_EQ(printable("\x1b\x1b\x1b", 2), "\\e\\e...(+1 bytes)");
}

} // namespace
