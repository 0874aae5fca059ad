#include "tag_access/tag_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vq::tag_access {
namespace {

const std::string kWords =
    "Please input Data in words in hexadecimal form!\r\nFor example: 1234\xE3\x80\x81"
    "12345678";

TEST(TagAccess, WordsInHexMessageIsExact) {
    EXPECT_EQ(std::string(kWordsInHex), kWords); // the ideographic comma, U+3001
}

TEST(TagAccess, PasswordShorterThanEightCharacters) {
    EXPECT_TRUE(passwordTooShort(""));
    EXPECT_TRUE(passwordTooShort("0000000"));
    EXPECT_FALSE(passwordTooShort("00000000"));
}

TEST(TagAccess, WriteData) {
    const struct {
        std::string data;
        std::optional<std::string> problem;
    } rows[] = {
        {"0000", std::nullopt},
        {"12345678", std::nullopt},
        {"", kWords},
        {"123", kWords},
        {"12345", kWords},
        {std::string(508, 'A'), std::nullopt}, // 254 bytes
        {std::string(512, 'A'), std::string(kWriteDataTooLong)},
    };
    for (const auto& r : rows)
        EXPECT_EQ(writeDataProblem(r.data), r.problem) << r.data.size();
    // 255 bytes (510 digits) would be one byte short of a word: refused as words first.
    EXPECT_EQ(writeDataProblem(std::string(510, 'A')), kWords);
}

TEST(TagAccess, WriteEpcAcceptsWholeWordsAndNothing) {
    EXPECT_EQ(writeEpcProblem(""), std::nullopt);
    EXPECT_EQ(writeEpcProblem("0000"), std::nullopt);
    EXPECT_EQ(writeEpcProblem(std::string(60, '1')), std::nullopt);
    EXPECT_EQ(writeEpcProblem("123456"), kWords);
}

TEST(TagAccess, EraseStartAndLength) {
    EXPECT_EQ(eraseStartProblem(0, true), kEraseFromWordZero);
    EXPECT_EQ(eraseStartProblem(0, false), std::nullopt); // word 0 of the other banks is fine
    EXPECT_EQ(eraseStartProblem(1, true), std::nullopt);
    EXPECT_EQ(eraseLengthProblem(0), std::nullopt);
    EXPECT_EQ(eraseLengthProblem(16), std::nullopt);
    EXPECT_EQ(eraseLengthProblem(17), kEraseTooLong);
    EXPECT_EQ(eraseLengthProblem(-1), kEraseTooLong);
}

TEST(TagAccess, LockAreaCodeByRowOrder) {
    EXPECT_EQ(lockAreaCode({.password = true, .killPassword = true}), 0);
    EXPECT_EQ(lockAreaCode({.password = true, .accessPassword = true}), 1);
    EXPECT_EQ(lockAreaCode({.killPassword = true, .epc = true}), 2); // password choice ignored
    EXPECT_EQ(lockAreaCode({.tid = true}), 3);
    EXPECT_EQ(lockAreaCode({.accessPassword = true, .user = true}), 4);
    EXPECT_EQ(lockAreaCode({.password = true}), 0); // no password chosen: nothing matches
    EXPECT_EQ(lockAreaCode({}), 0);
}

TEST(TagAccess, LockLevelCodeAndQuestion) {
    const struct {
        LockLevelButtons buttons;
        int code;
        std::optional<std::string> passwordQuestion;
        std::optional<std::string> bankQuestion;
    } rows[] = {
        {{.anyState = true}, 0, std::nullopt, std::nullopt},
        {{.permanently = true},
         1,
         "Set permanently readable and writeable Confirmed?",
         "Set permanently writeable Confirmed?"},
        {{.secured = true}, 2, std::nullopt, std::nullopt},
        {{.never = true},
         3,
         "Set never readable and writeable Confirmed?",
         "Set never writeable Confirmed?"},
        {{}, 0, std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        const std::uint8_t code = lockLevelCode(r.buttons);
        EXPECT_EQ(code, r.code);
        EXPECT_EQ(lockConfirmation(code, true), r.passwordQuestion) << r.code;
        EXPECT_EQ(lockConfirmation(code, false), r.bankQuestion) << r.code;
    }
}

TEST(TagAccess, BlockWordAddressOfTheListItems) {
    EXPECT_EQ(blockWordAddress(0), std::uint8_t{0});
    EXPECT_EQ(blockWordAddress(3), std::uint8_t{6}); // "6 and 7"
    EXPECT_EQ(blockWordAddress(6), std::uint8_t{12});
    EXPECT_EQ(blockWordAddress(-1), std::nullopt); // typed text matching no item
    EXPECT_EQ(blockWordAddress(7), std::nullopt);
    EXPECT_EQ(easFlag(true), 1);
    EXPECT_EQ(easFlag(false), 0);
}

// The oracle is what the rule is meant to yield: with a port open and the toggles up, T waits
// for a listed tag while F does not; "Read Tags" down leaves only Q; "Read" down leaves only G
// (with a listed tag); "Check Alarm" down leaves only E; no port, nothing.
TEST(EnablingRule, FiveConditionsOverTheirInputs) {
    using C = EnablingConditions;
    const struct {
        const char* name;
        EnablingInputs in;
        C expected;
    } rows[] = {
        {"no port", {false, false, false, false, 3}, {}},
        {"port, no tag", {true, false, false, false, 0}, {.Q = true, .F = true, .E = true}},
        {"port, tag",
         {true, false, false, false, 1},
         {.Q = true, .F = true, .T = true, .G = true, .E = true}},
        {"Read Tags down", {true, true, false, false, 1}, {.Q = true}},
        {"Read down, tag", {true, false, true, false, 1}, {.G = true}},
        {"Read down, no tag", {true, false, true, false, 0}, {}},
        {"Check Alarm down", {true, false, false, true, 1}, {.E = true}},
        {"Read Tags and Read down (inventory running)", {true, true, true, false, 1}, {}},
        {"Check Alarm and Read down", {true, false, true, true, 1}, {}},
        {"no port, toggles down", {false, true, true, true, 1}, {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(enablingConditions(r.in), r.expected) << r.name;
}

} // namespace
} // namespace vq::tag_access
