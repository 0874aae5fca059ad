#include "log/UHFReader_Head.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Every code with a text; all other codes must give the empty text.
const std::map<int, std::string> kReturnTexts = {
    {0x01, "Return before Inventory finished"},
    {0x02, "the Inventory-scan-time overflow"},
    {0x03, "More Data"},
    {0x04, "Reader module MCU is Full"},
    {0x05, "Access Password Error"},
    {0x09, "Destroy Password Error"},
    {0x0A, "Destroy Password Error Cannot be Zero"},
    {0x0B, "Tag Not Support the command"},
    {0x0C, "Use the commmand,Access Password Cannot be Zero"},
    {0x0D, "Tag is protected,cannot set it again"},
    {0x0E, "Tag is unprotected,no need to reset it"},
    {0x10, "There is some locked bytes,write fail"},
    {0x11, "can not lock it"},
    {0x12, "is locked,cannot lock it again"},
    {0x13, "Parameter Save Fail,Can Use Before Power"},
    {0x14, "Cannot adjust"},
    {0x15, "Return before Inventory finished"},
    {0x16, "Inventory-Scan-Time overflow"},
    {0x17, "More Data"},
    {0x18, "Reader module MCU is full"},
    {0x19, "Not Support Command Or AccessPassword Cannot be Zero"},
    {0x30, "Communication error"},
    {0x31, "CRC checksummat error"},
    {0x32, "Return data length error"},
    {0x33, "Communication busy"},
    {0x34, "Busy,command is being executed"},
    {0x35, "ComPort Opened"},
    {0x36, "ComPort Closed"},
    {0x37, "Invalid Handle"},
    {0x38, "Invalid Port"},
    {0xEE, "Return command error"},
    {0xFA, "Get Tag,Poor Communication,Inoperable"},
    {0xFB, "No Tag Operable"},
    {0xFC, "Tag Return ErrorCode"},
    {0xFD, "Command length wrong"},
    {0xFE, "Illegal command"},
    {0xFF, "Parameter Error"},
};

const std::map<int, std::string> kTagErrorTexts = {
    {0x00, "Other error"},
    {0x03, "Memory out or pc not support"},
    {0x04, "Memory Locked and unwritable"},
    {0x0B, "No Power,memory write operation cannot be executed"},
    {0x0F, "Not Special Error,tag not support special errorcode"},
};

std::string expectedText(const std::map<int, std::string>& table, int code) {
    const auto it = table.find(code);
    return it == table.end() ? std::string{} : it->second;
}

TEST(ResultTexts, EveryResultCodeHasItsTextOrNone) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(vq::ReturnCodeText(static_cast<std::uint8_t>(code)),
                  expectedText(kReturnTexts, code))
            << "code " << code;
}

TEST(ResultTexts, EveryTagErrorCodeHasItsTextOrNone) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(vq::TagErrorCodeText(static_cast<std::uint8_t>(code)),
                  expectedText(kTagErrorTexts, code))
            << "code " << code;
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
