#include "iso6b/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::iso6b {
namespace {

TagId id(std::uint64_t value) {
    TagId out{};
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFF);
    return out;
}

std::vector<std::uint8_t> listOf(std::initializer_list<std::uint64_t> ids) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint64_t v : ids) {
        const TagId i = id(v);
        bytes.insert(bytes.end(), i.begin(), i.end());
    }
    return bytes;
}

TEST(Condition, CodeFromTheFirstTickedButton) {
    EXPECT_EQ(conditionCode(true, false, false, false), 0);
    EXPECT_EQ(conditionCode(false, true, false, false), 1);
    EXPECT_EQ(conditionCode(false, false, true, false), 2);
    EXPECT_EQ(conditionCode(false, false, false, true), 3);
    EXPECT_EQ(conditionCode(true, false, true, true), 0);
    EXPECT_EQ(conditionCode(false, false, true, true), 2);
}

// Content bytes and mask for 0 to 16 typed digits.
TEST(Condition, ContentAndMaskForEveryLength) {
    const std::string digits = "123456789ABCDEF0";
    const struct {
        std::size_t typed;
        TagId content;
        std::uint8_t mask;
    } rows[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}, 0x00},
        {1, {0x10, 0, 0, 0, 0, 0, 0, 0}, 0x00},
        {2, {0x12, 0, 0, 0, 0, 0, 0, 0}, 0x80},
        {3, {0x12, 0x30, 0, 0, 0, 0, 0, 0}, 0x80},
        {4, {0x12, 0x34, 0, 0, 0, 0, 0, 0}, 0xC0},
        {5, {0x12, 0x34, 0x50, 0, 0, 0, 0, 0}, 0xC0},
        {6, {0x12, 0x34, 0x56, 0, 0, 0, 0, 0}, 0xE0},
        {7, {0x12, 0x34, 0x56, 0x70, 0, 0, 0, 0}, 0xE0},
        {8, {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0}, 0xF0},
        {9, {0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0}, 0xF0},
        {10, {0x12, 0x34, 0x56, 0x78, 0x9A, 0, 0, 0}, 0xF8},
        {11, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xB0, 0, 0}, 0xF8},
        {12, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0}, 0xFC},
        {13, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xD0, 0}, 0xFC},
        {14, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0}, 0xFE},
        {15, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 0xFE},
        {16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 0xFF},
    };
    for (const auto& r : rows) {
        const Condition c = conditionFromText(digits.substr(0, r.typed));
        EXPECT_EQ(c.content, r.content) << r.typed << " digits";
        EXPECT_EQ(c.mask, r.mask) << r.typed << " digits";
    }
}

TEST(Condition, ExamplesAndOddInput) {
    Condition c = conditionFromText("1234ABCD");
    EXPECT_EQ(c.content, (TagId{0x12, 0x34, 0xAB, 0xCD, 0, 0, 0, 0}));
    EXPECT_EQ(c.mask, 0xF0);
    // A character that is no hex digit (pasted text) ends the conversion; the rest stays 0.
    c = conditionFromText("12G456");
    EXPECT_EQ(c.content, (TagId{0x12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.mask, 0xE0);
    EXPECT_EQ(conditionMask(9), 0x00);
}

TEST(QueryStart, ConditionFieldsAreRequiredOnlyByCondition) {
    const std::string empty = kQueryFieldsEmpty;
    EXPECT_EQ(queryStartProblem(true, "", "00"), empty);
    EXPECT_EQ(queryStartProblem(true, "0", ""), empty);
    EXPECT_EQ(queryStartProblem(true, "0", "00"), std::nullopt);
    EXPECT_EQ(queryStartProblem(false, "", ""), std::nullopt);
    EXPECT_EQ(empty, "Start address or condition is empty!Please input!");
}

TEST(QueryInterval, ItemsBelow100MsRunAt100) {
    const struct {
        int index, ms;
    } rows[] = {{-1, 100}, {0, 100}, {5, 100}, {6, 100}, {7, 110}, {26, 300}};
    for (const auto& r : rows)
        EXPECT_EQ(queryIntervalMs(r.index), r.ms) << r.index;
}

TEST(ConditionAnswer, OnlyTheseResultsCarryIds) {
    for (int result = 0; result <= 0xFF; ++result) {
        const bool carries =
            result == 0x15 || result == 0x16 || result == 0x17 || result == 0x18 || result == 0xFB;
        EXPECT_EQ(conditionAnswerCarriesIds(result), carries) << result;
    }
}

TEST(ConditionAnswer, IdsInOrderAndIncompleteOnesLeftOut) {
    const std::vector<std::uint8_t> list = listOf({0xE004000000000001, 0xE004000000000002});
    EXPECT_EQ(idsOfConditionAnswer(0xFB, list, 2),
              (std::vector<TagId>{id(0xE004000000000001), id(0xE004000000000002)}));
    // Result 0 and others are not read.
    EXPECT_TRUE(idsOfConditionAnswer(0, list, 2).empty());
    EXPECT_TRUE(idsOfConditionAnswer(0x30, list, 2).empty());
    EXPECT_TRUE(idsOfConditionAnswer(0x15, list, 0).empty());
    EXPECT_TRUE(idsOfConditionAnswer(0x15, list, -3).empty());
    // A count larger than the bytes: only whole IDs within the buffer.
    const std::span<const std::uint8_t> cut(list.data(), 13);
    EXPECT_EQ(idsOfConditionAnswer(0x16, cut, 2), std::vector<TagId>{id(0xE004000000000001)});
    // The same ID twice stays twice.
    const std::vector<std::uint8_t> twice = listOf({7, 7});
    EXPECT_EQ(idsOfConditionAnswer(0x17, twice, 2).size(), 2u);
}

TEST(ConditionAnswer, ACountBeyondTheBufferReadsNoFurther) {
    std::vector<std::uint8_t> buffer(kIdListBufferSize, 0xAB);
    const auto ids = idsOfConditionAnswer(0x18, buffer, 0x7FFFFFFF);
    EXPECT_EQ(ids.size(), 625u);
}

TEST(SingleAnswer, OnlyResultZeroCarriesTheId) {
    const std::vector<std::uint8_t> buffer = listOf({0xE00401001234ABCD});
    EXPECT_EQ(idOfSingleAnswer(0, buffer), id(0xE00401001234ABCD));
    EXPECT_EQ(idOfSingleAnswer(0xFB, buffer), std::nullopt);
    EXPECT_EQ(idText(id(0xE00401001234ABCD)), "E00401001234ABCD");
    EXPECT_EQ(idText(id(0x0A)), "000000000000000A");
}

TEST(QueryReport, LinesByModeAndResult) {
    const auto none = std::nullopt;
    const struct {
        bool byCondition;
        int result;
        std::optional<std::string> caption, line;
    } rows[] = {
        {false, 0, none, " \"Query Tag\"Command Response=0x00(Find a Tag)"},
        {false, 0xFB, none, " \"Query Tag\"Command Response=0xFB(No Tag Operable)"},
        {false, 0x30, "Query Tag", none},
        {false, 0xEE, "Query Tag", " \"Query Tag\"Command Response=0xee(Response Command Error)"},
        {true, 0, none, none},
        {true, 0xFB, "Query tag", none},
        {true, 0x15, "Query tag", none},
        {true, 0x37, "Query tag", none},
        {true, 0xEE, "Query tag", " \"Query Tag\"Command Response=0xee(Response Command Error)"},
    };
    for (const auto& r : rows) {
        const QueryReport report = queryReport(r.byCondition, r.result);
        EXPECT_EQ(report.logCaption, r.caption) << r.byCondition << " " << r.result;
        EXPECT_EQ(report.ownLine, r.line) << r.byCondition << " " << r.result;
    }
}

} // namespace
} // namespace vq::iso6b
