/*
 * Checks the small functions behind a tag read with literal input, without a reader or a window:
 * the decimal number taken from TID bytes, the checks of the input fields, the bank and mask
 * choices and the error text. An empty optional means opposite things here: no problem from the
 * check functions, but no value from the TID functions.
 */
#include "tag_access/read_checks.h"
#include "tag_access/tid_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::tag_access {
namespace {

// 12 words from the TID bank; bytes 7..10 (from 1) hold 12 34 56 78.
const std::vector<std::uint8_t> kTid{0xE2, 0x80, 0x11, 0x60, 0x20, 0x00, 0x12, 0x34,
                                     0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02,
                                     0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// Two digits make a byte, so the thirteenth digit opens the byte at index 6. Four words cover 8
// bytes, which leaves 0x12 and 0x34 there: 0x1234 = 4660.
TEST(TidValue, DigitsFromTheThirteenthOnByWordCount) {
    const struct {
        int words;
        std::optional<std::string> text;
    } rows[] = {
        {12, "305419896"}, // 0x12345678
        {5, "305419896"},  // 10 bytes still reach byte 10
        {4, "4660"},       // 8 bytes: only 0x1234
        {3, std::nullopt}, // 6 bytes: no 13th digit
        {1, std::nullopt}, {0, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tidValueText(kTid, r.words), r.text) << r.words;
    }
}

TEST(TidValue, NoLeadingZerosAndFullRange) {
    std::vector<std::uint8_t> data(24, 0);
    // Zero bytes that are present give the number 0, which differs from having no value.
    EXPECT_EQ(tidValueText(data, 12), "0");
    data[6] = 0x00;
    data[7] = 0x00;
    data[8] = 0x01;
    data[9] = 0x0A;
    // 0x0000010A = 256 + 10 = 266.
    EXPECT_EQ(tidValueText(data, 12), "266");
    data[6] = data[7] = data[8] = data[9] = 0xFF;
    // All 32 bits set must stay unsigned; a signed number would turn negative here.
    EXPECT_EQ(tidValue(data, 12), 0xFFFFFFFFu);
    EXPECT_EQ(tidValueText(data, 12), "4294967295");
}

TEST(TidValue, NeverReadsPastTheData) {
    // A count larger than the bytes handed over uses only what is there.
    const std::vector<std::uint8_t> seven{0, 0, 0, 0, 0, 0, 0xAB};
    // 120 words would claim 240 bytes; of the seven present, index 6 alone counts, giving 0xAB.
    EXPECT_EQ(tidValue(seven, 120), 0xABu);
    EXPECT_EQ(tidValue(std::span<const std::uint8_t>{}, 12), std::nullopt);
}

TEST(ReadChecks, StartChecksInOrder) {
    const struct {
        const char* password;
        const char* ptr;
        const char* len;
        const char* problem; // nullptr: starts
    } rows[] = {
        {"00000000", "00", "12", nullptr},
        {"0000000", "00", "12", kPasswordTooShort},
        {"0000000", "", "", kPasswordTooShort},
        {"00000000", "", "12", kAddressOrLengthEmpty},
        {"00000000", "00", "", kAddressOrLengthEmpty},
    };
    // The third row has a short password and empty fields at once, which pins the password check
    // as the first.
    for (const auto& r : rows) {
        const auto problem = readStartProblem(r.password, r.ptr, r.len);
        if (r.problem == nullptr) {
            EXPECT_EQ(problem, std::nullopt) << r.password << "/" << r.ptr << "/" << r.len;
        } else {
            EXPECT_EQ(problem, r.problem) << r.password << "/" << r.ptr << "/" << r.len;
        }
    }
}

TEST(ReadChecks, WordCountAndEpcLimits) {
    EXPECT_EQ(wordCountProblem(0), std::nullopt);
    // Both ends, 0 and 120, are still accepted.
    EXPECT_EQ(wordCountProblem(120), std::nullopt);
    EXPECT_EQ(wordCountProblem(121), kWordCountOutOfRange);
    EXPECT_EQ(wordCountProblem(999), kWordCountOutOfRange);
    EXPECT_EQ(wordCountProblem(-1), kWordCountOutOfRange);

    EXPECT_EQ(targetEpcProblem(""), std::nullopt);
    // 72 digits are 36 bytes, the longest EPC accepted.
    EXPECT_EQ(targetEpcProblem(std::string(72, 'A')), std::nullopt);
    EXPECT_EQ(targetEpcProblem(std::string(73, 'A')), kEpcTooLong);
}

TEST(ReadChecks, BankFromTheFirstTickedButton) {
    const struct {
        bool reserved, epc, tid, user;
        int bank;
    } rows[] = {
        {false, false, true, false, 2},  {true, false, false, false, 0},
        {false, true, false, false, 1},  {false, false, false, true, 3},
        {false, false, false, false, 0}, {false, true, true, true, 1},
    };
    // With several buttons ticked the first in argument order wins, and with none the bank is 0.
    for (const auto& r : rows) {
        EXPECT_EQ(bankFromButtons(r.reserved, r.epc, r.tid, r.user), r.bank);
    }
}

TEST(ReadChecks, MaskSettingsKeepLowByte) {
    EXPECT_FALSE(maskFieldsFilled("", "00"));
    EXPECT_FALSE(maskFieldsFilled("00", ""));
    EXPECT_TRUE(maskFieldsFilled("00", "00"));

    const MaskSettings off = maskSettings(false, 0x00, 0x00);
    EXPECT_EQ(off.enabled, 0);
    const MaskSettings m = maskSettings(true, 0x1A2, 0x60);
    EXPECT_EQ(m.enabled, 1);
    // 0x1A2 & 0xFF = 0xA2.
    EXPECT_EQ(m.address, 0xA2);
    EXPECT_EQ(m.length, 0x60);
}

TEST(ReadChecks, EpcLengthIsHalfTheText) {
    EXPECT_EQ(epcLengthBytes(""), 0);
    EXPECT_EQ(epcLengthBytes("E2801160"), 4);
    // Three digits hold one whole byte; the half byte is dropped.
    EXPECT_EQ(epcLengthBytes("E28"), 1);
    EXPECT_EQ(epcLengthBytes(std::string(72, '0')), 36);
}

TEST(ReadChecks, TagErrorStatus) {
    EXPECT_EQ(readTagErrorStatus(0x0B, "Insufficient power"),
              " \"Read\" Response ErrorCode=0x0B(Insufficient power)");
    // The code is padded to two digits but a longer one is not cut.
    EXPECT_EQ(readTagErrorStatus(0x1FF, "x"), " \"Read\" Response ErrorCode=0x1FF(x)");
}

} // namespace
} // namespace vq::tag_access
