#include "log/UHFReader_Head.h"
#include "log/convert.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Conversions, GetStrMapsEveryByteToOneCharacter) {
    const std::uint8_t bytes[] = {0x41, 0x00, 0x42, 0xFF, 0x80};
    const std::string s = vq::getStr(bytes, 3);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], 'A');
    EXPECT_EQ(s[1], '\0');
    EXPECT_EQ(s[2], 'B');
    EXPECT_EQ(static_cast<unsigned char>(vq::getStr(bytes, 5)[3]), 0xFF);
    EXPECT_EQ(vq::getStr(bytes, 0), "");
    EXPECT_EQ(vq::getStr(bytes, -4), "");
    EXPECT_EQ(vq::getStr(nullptr, 3), "");
}

TEST(Conversions, GetHexStrGivesTwoUpperCaseDigitsPerCharacter) {
    EXPECT_EQ(vq::getHexStr(std::string("\x00\xAB", 2)), "00AB");
    EXPECT_EQ(vq::getHexStr(std::string("\x0c\xff\x10", 3)), "0CFF10");
    EXPECT_EQ(vq::getHexStr(""), "");
    // The round trip the inventory relies on: bytes -> chars -> hex text.
    const std::uint8_t epc[] = {0x30, 0x08, 0x33, 0xB2};
    EXPECT_EQ(vq::getHexStr(vq::getStr(epc, 4)), "300833B2");
}

struct CharStrCase {
    const char* hex;
    std::size_t bufSize;
    std::size_t stored;
    std::vector<std::uint8_t> expected; // whole buffer afterwards, pre-filled with 0xEE
};

TEST(Conversions, GetCharStrStoresPairsAndStopsAtTheFirstBadPair) {
    const CharStrCase cases[] = {
        {"1A2", 4, 1, {0x1A, 0xEE, 0xEE, 0xEE}},  // trailing odd digit ignored
        {"1AG0", 4, 1, {0x1A, 0xEE, 0xEE, 0xEE}}, // stops at G0, rest left as it was
        {"ab", 4, 1, {0xAB, 0xEE, 0xEE, 0xEE}},   // either case
        {"00aBcD", 4, 3, {0x00, 0xAB, 0xCD, 0xEE}},
        {"", 4, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"G1", 4, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {" 1", 4, 0, {0xEE, 0xEE, 0xEE, 0xEE}},         // a blank is not a digit
        {"+1", 4, 0, {0xEE, 0xEE, 0xEE, 0xEE}},         // nor is a sign
        {"0102030405", 3, 3, {0x01, 0x02, 0x03, 0xEE}}, // never past bufSize
        {"0102", 0, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        std::array<std::uint8_t, 4> buf;
        buf.fill(0xEE);
        const std::size_t stored = vq::getCharStr(c.hex, buf.data(), c.bufSize);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.end()), c.expected);
    }
    EXPECT_EQ(vq::getCharStr("0102", nullptr, 4), 0u);
}

TEST(Conversions, ZeroPadIntFillsToTheWidth) {
    struct {
        std::int32_t value, width;
        const char* text;
    } const cases[] = {
        {7, 2, "07"},   {123, 2, "123"}, {0, 2, "00"},   {3, 0, "3"},
        {12, -1, "12"}, {255, 2, "255"}, {-5, 3, "0-5"}, {1, 5, "00001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vq::ZeroPadInt(c.value, c.width), c.text) << c.value << " width " << c.width;
}

TEST(Conversions, StrToIntReadsDecimalAndDollarHex) {
    struct {
        const char* text;
        std::int32_t value;
    } const cases[] = {
        {"0", 0},
        {"12", 12},
        {"-7", -7},
        {"+8", 8},
        {"  42", 42},
        {"007", 7},
        {"$1A", 26},
        {"$e9", 233},
        {"$FF", 255},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$000000001", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vq::StrToInt(c.text), c.value) << c.text;
}

TEST(Conversions, StrToIntRefusesWithTheTextAsGiven) {
    const char* bad[] = {"",     "$",   " ",          "-",          "1A",          "12 ",
                         "0x1A", "$G1", "$100000000", "2147483648", "-2147483649", "1.5"};
    for (const char* text : bad) {
        try {
            vq::StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const vq::ConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
            EXPECT_EQ(e.text(), text);
        }
    }
}

TEST(Conversions, HexToIntPutsTheDollarInFront) {
    EXPECT_EQ(vq::HexToInt("E9"), 233);
    EXPECT_EQ(vq::HexToInt("10"), 16);
    EXPECT_EQ(vq::HexToInt("ff"), 255);
    try {
        vq::HexToInt("");
        ADD_FAILURE() << "empty text accepted";
    } catch (const vq::ConvertError& e) {
        EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
    }
    EXPECT_THROW(vq::HexToInt("1G"), vq::ConvertError);
}

} // namespace
