#include "iso6b/byte_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::iso6b {
namespace {

TEST(ByteLoop, StartChecksInOrder) {
    const std::string notBytes = kWriteDataNotBytes;
    const std::string tooLong = kWriteDataTooLong;
    const std::string empty = kAddressOrLengthEmpty;
    const std::string data32(64, 'A');
    const std::string data33(66, 'A');
    const struct {
        bool read, write;
        std::string data, address, length;
        LoopStep step;
        std::string message;
    } rows[] = {
        {true, false, "0000", "00", "12", LoopStep::Start, ""},
        {false, true, "0000", "00", "12", LoopStep::Start, ""},
        {false, true, "", "00", "12", LoopStep::RaiseWrite, notBytes},
        {false, true, "123", "00", "12", LoopStep::RaiseWrite, notBytes},
        {false, true, data32, "00", "12", LoopStep::Start, ""},
        {false, true, data33, "00", "12", LoopStep::RaiseWrite, tooLong},
        // The data check comes first, and reading does not look at the data.
        {false, true, "1", "", "", LoopStep::RaiseWrite, notBytes},
        {true, false, "1", "00", "12", LoopStep::Start, ""},
        {true, false, "0000", "", "12", LoopStep::RaiseBoth, empty},
        {true, false, "0000", "00", "", LoopStep::RaiseBoth, empty},
        {false, true, "0000", "00", "", LoopStep::RaiseBoth, empty},
        {false, false, "", "", "", LoopStep::Stop, ""},
    };
    for (const auto& r : rows) {
        const LoopDecision d = byteLoopDecision(r.read, r.write, r.data, r.address, r.length);
        SCOPED_TRACE(r.data + "|" + r.address + "|" + r.length);
        EXPECT_EQ(d.step, r.step);
        EXPECT_EQ(d.message, r.message);
    }
}

TEST(ByteLoop, MessagesAsTheOperatorSeesThem) {
    EXPECT_EQ(std::string(kWriteDataNotBytes),
              "Please input in bytes in hexadecimal form!\r\nfor example: 12\xE3\x80\x81"
              "1234");
    EXPECT_EQ(std::string(kReadOver), " \"Read\"over");
    EXPECT_EQ(std::string(kWriteOver), " \"Write\"over");
}

TEST(WriteData, BytesAndCount) {
    WriteData d = writeDataBytes("12AB");
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.bytes[0], 0x12);
    EXPECT_EQ(d.bytes[1], 0xAB);
    EXPECT_EQ(d.bytes[2], 0x00);
    d = writeDataBytes(std::string(64, 'F'));
    EXPECT_EQ(d.count, 32);
    EXPECT_EQ(d.bytes[31], 0xFF);
    // Data the check refuses never counts past the buffer.
    EXPECT_EQ(writeDataBytes(std::string(600, '1')).count, kWriteBufferSize);
}

TEST(MemoLine, TwoDigitsPerByte) {
    const std::vector<std::uint8_t> bytes{0x00, 0xAB, 0x0F};
    EXPECT_EQ(memoLine(bytes), "00AB0F");
    EXPECT_EQ(memoLine({}), "");
    const std::vector<std::uint8_t> twelve(12, 0x5A);
    EXPECT_EQ(memoLine(twelve).size(), 24u);
}

TEST(LockState, LinesForUnlockedAndLocked) {
    EXPECT_EQ(lockStateLine(0), " \"Check Lock\"Command Response=0x00(The Byte is unlocked)");
    EXPECT_EQ(lockStateLine(1), " \"Check Lock\"Command Response=0x01(The Byte is locked)");
    EXPECT_EQ(lockStateLine(2), std::nullopt);
}

} // namespace
} // namespace vq::iso6b
