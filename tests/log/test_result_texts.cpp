#include "log/UHFReader_Head.h"
#include "protocol/codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

bool inRanges(int code, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [low, high] : ranges)
        if (code >= low && code <= high)
            return true;
    return false;
}

TEST(ResultTexts, TheCodesWithoutTextAreExactlyTheUnlistedOnes) {
    for (int code = 0; code < 256; ++code) {
        const bool none =
            inRanges(code, {{0, 0}, {6, 8}, {15, 15}, {26, 47}, {57, 237}, {239, 249}});
        EXPECT_EQ(vq::ReturnCodeText(static_cast<std::uint8_t>(code)).empty(), none)
            << "code " << code;
        const bool tagText =
            code == 0x00 || code == 0x03 || code == 0x04 || code == 0x0B || code == 0x0F;
        EXPECT_EQ(!vq::TagErrorCodeText(static_cast<std::uint8_t>(code)).empty(), tagText)
            << "tag error code " << code;
    }
}

TEST(ResultTexts, TheWindowKeepsItsWordingLetterForLetter) {
    const std::pair<int, const char*> results[] = {
        {0x01, "Return before Inventory finished"},
        {0x0C, "Use the commmand,Access Password Cannot be Zero"},
        {0x16, "Inventory-Scan-Time overflow"},
        {0x18, "Reader module MCU is full"},
        {0x31, "CRC checksummat error"},
        {0xFB, "No Tag Operable"},
    };
    for (const auto& [code, text] : results)
        EXPECT_EQ(vq::ReturnCodeText(static_cast<std::uint8_t>(code)), text) << code;
    EXPECT_EQ(vq::TagErrorCodeText(0x04), "Memory Locked and unwritable");
    EXPECT_EQ(vq::TagErrorCodeText(0x0B), "No Power,memory write operation cannot be executed");
}

TEST(ResultTexts, OnlyThe6BInventoryStatusesRepeatATextOrAName) {
    // 0x15 and 0x17 repeat the texts of 0x01 and 0x03; every other text, and every short name,
    // belongs to one code.
    const std::set<std::pair<int, int>> repeats = {{0x01, 0x15}, {0x03, 0x17}};
    const auto table = vq::proto::statusTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        ASSERT_NE(table[i].name, nullptr);
        EXPECT_NE(std::string(table[i].name), "") << int(table[i].code);
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_NE(table[i].code, table[j].code);
            EXPECT_NE(std::string(table[i].name), table[j].name) << int(table[j].code);
            const bool sameText = *table[i].operator_ != '\0' &&
                                  std::string(table[i].operator_) == table[j].operator_;
            EXPECT_EQ(sameText, repeats.count({table[i].code, table[j].code}) == 1)
                << int(table[i].code) << " and " << int(table[j].code);
        }
    }
}

struct LogCase {
    std::uint8_t result;
    std::int32_t tagError;
    const char* caption;
    const char* line;
    bool box;
};

TEST(CommandLog, LineAndBoxFollowResultAndTagError) {
    const LogCase cases[] = {
        {0xFB, -1, "Query Tag", "09:15:02Command Response=0xFB(No Tag Operable)", false},
        {0x00, -1, "Write EPC", "09:15:02\"Write EPC\"successfully", false},
        // A tag error code with result 0 is ignored: success line, no box.
        {0x00, 0x04, "Write", "09:15:02\"Write\"successfully", false},
        {0xFC, 0x04, "Write",
         "09:15:02Command Response=0xFC(Tag Return ErrorCode)\r\n"
         "ErrorCode=0x04(Memory Locked and unwritable)",
         true},
        {0xFC, 0x0B, "Write",
         "09:15:02Command Response=0xFC(Tag Return ErrorCode)\r\n"
         "ErrorCode=0x0B(No Power,memory write operation cannot be executed)",
         true},
        {0x06, -1, "Read", "09:15:02Command Response=0x06()", false},
        // More than one byte: all digits shown, the text looked up for the low byte (0xFF: none).
        {0xFC, 0x1FF, "Read",
         "09:15:02Command Response=0xFC(Tag Return ErrorCode)\r\nErrorCode=0x1FF()", true},
        {0xFC, 0x100, "Read",
         "09:15:02Command Response=0xFC(Tag Return ErrorCode)\r\nErrorCode=0x100(Other error)",
         true},
        {0xFC, -2, "Read",
         "09:15:02Command Response=0xFC(Tag Return ErrorCode)\r\nErrorCode=0xFFFFFFFE()", true},
        {0x00, -1, "", "09:15:02\"\"successfully", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(vq::cmdLogLine("09:15:02", c.caption, c.result, c.tagError), c.line);
        EXPECT_EQ(vq::cmdReportNeedsBox(c.result, c.tagError), c.box);
        if (c.result != 0)
            EXPECT_EQ("09:15:02" + vq::cmdReportText(c.result, c.tagError), c.line);
        else
            EXPECT_EQ(vq::cmdReportText(c.result, c.tagError), "");
    }
}

} // namespace
