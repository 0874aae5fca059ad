// Reader configuration through frames: GetInfo, the five Set commands, addressing and the
// answer to commands the reader does not know.
#include "frames.h"

#include <gtest/gtest.h>

namespace vq::sim::test {
namespace {

namespace st = proto::status;
using proto::Cmd;

const Bytes kDefaultInfo{3, 1, 8, 0x03, 0x3E, 0x00, 13, 30};

TEST(ReaderConfig, GetInfoReportsTheShippedParametersAndEchoesSeqAndCmd) {
    Reader reader;
    const auto reply = single(reader, request(Cmd::GetInfo, {}, 0xFF, 0x42));
    EXPECT_EQ(reply.direction, proto::Direction::Reply);
    EXPECT_EQ(reply.address, 0x00);
    EXPECT_EQ(reply.seq, 0x42);
    EXPECT_EQ(reply.cmd, 0x10);
    EXPECT_EQ(reply.status, st::Ok);
    EXPECT_EQ(reply.data, kDefaultInfo);
}

struct SetCase {
    const char* name;
    Cmd cmd;
    Bytes data;
    std::uint8_t status;
    Bytes infoAfter; // GetInfo DATA afterwards: kept on success, unchanged on refusal
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class SetCommand : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetCommand, AnswersWithStatusAndKeepsOnlyAcceptedValues) {
    const SetCase& c = GetParam();
    Reader reader;
    const auto reply = single(reader, request(c.cmd, c.data));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(single(reader, request(Cmd::GetInfo)).data, c.infoAfter);
}

Bytes infoWith(std::uint8_t high, std::uint8_t low, std::uint8_t power, std::uint8_t scan) {
    return {3, 1, 8, 0x03, high, low, power, scan};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetCommand,
    ::testing::Values(
        SetCase{"PowerTop", Cmd::SetPower, {30}, st::Ok, infoWith(0x3E, 0x00, 30, 30)},
        SetCase{"PowerZero", Cmd::SetPower, {0}, st::Ok, infoWith(0x3E, 0x00, 0, 30)},
        SetCase{"PowerAboveRange", Cmd::SetPower, {31}, st::ParameterError, kDefaultInfo},
        SetCase{"PowerNoData", Cmd::SetPower, {}, st::CommandLengthWrong, kDefaultInfo},
        SetCase{"PowerTwoBytes", Cmd::SetPower, {1, 2}, st::CommandLengthWrong, kDefaultInfo},
        SetCase{
            "UsWholeBand", Cmd::SetFrequency, {0x31, 0x80}, st::Ok, infoWith(0x31, 0x80, 13, 30)},
        SetCase{
            "EuWholeBand", Cmd::SetFrequency, {0x4E, 0x00}, st::Ok, infoWith(0x4E, 0x00, 13, 30)},
        SetCase{"KoreanChannels1To30",
                Cmd::SetFrequency,
                {0x1E, 0xC1},
                st::Ok,
                infoWith(0x1E, 0xC1, 13, 30)},
        SetCase{
            "SingleChannel", Cmd::SetFrequency, {0x05, 0x05}, st::Ok, infoWith(0x05, 0x05, 13, 30)},
        SetCase{"UserChannel63", Cmd::SetFrequency, {0x3F, 0x00}, st::ParameterError, kDefaultInfo},
        SetCase{"EuChannel15", Cmd::SetFrequency, {0x4F, 0x00}, st::ParameterError, kDefaultInfo},
        SetCase{"LowestAboveHighest",
                Cmd::SetFrequency,
                {0x05, 0x0A},
                st::ParameterError,
                kDefaultInfo},
        SetCase{"Band5", Cmd::SetFrequency, {0x40, 0x40}, st::ParameterError, kDefaultInfo},
        SetCase{"Band15", Cmd::SetFrequency, {0xC0, 0xC0}, st::ParameterError, kDefaultInfo},
        SetCase{
            "FrequencyOneByte", Cmd::SetFrequency, {0x3E}, st::CommandLengthWrong, kDefaultInfo},
        SetCase{"ScanTimeLowest", Cmd::SetScanTime, {3}, st::Ok, infoWith(0x3E, 0x00, 13, 3)},
        SetCase{"ScanTimeHighest", Cmd::SetScanTime, {255}, st::Ok, infoWith(0x3E, 0x00, 13, 255)},
        SetCase{"ScanTimeTooShort", Cmd::SetScanTime, {2}, st::ParameterError, kDefaultInfo},
        SetCase{"BaudCode3", Cmd::SetBaud, {3}, st::ParameterError, kDefaultInfo},
        SetCase{"BaudCode4", Cmd::SetBaud, {4}, st::ParameterError, kDefaultInfo},
        SetCase{"BaudCode7", Cmd::SetBaud, {7}, st::ParameterError, kDefaultInfo},
        SetCase{"AddressBroadcast", Cmd::SetAddress, {0xFF}, st::ParameterError, kDefaultInfo},
        SetCase{"AddressNoData", Cmd::SetAddress, {}, st::CommandLengthWrong, kDefaultInfo},
        SetCase{"GetInfoWithData", Cmd::GetInfo, {0}, st::CommandLengthWrong, kDefaultInfo},
        SetCase{"ConnectWithoutMark", Cmd::Connect, {}, st::CommandLengthWrong, kDefaultInfo}),
    [](const auto& info) { return info.param.name; });

TEST(ReaderConfig, SetBaudKeepsEveryRateCode) {
    for (std::uint8_t code : {0, 1, 2, 5, 6}) {
        Reader reader;
        EXPECT_EQ(single(reader, request(Cmd::SetBaud, {code})).status, st::Ok);
        EXPECT_EQ(reader.params().baudCode, code);
    }
}

TEST(ReaderConfig, NewAddressAnswersFromItselfAndIgnoresTheOldOne) {
    Reader reader;
    const auto reply = single(reader, request(Cmd::SetAddress, {0x2A}, 0x00));
    EXPECT_EQ(reply.status, st::Ok);
    EXPECT_EQ(reply.address, 0x2A);

    EXPECT_TRUE(reader.handle(request(Cmd::GetInfo, {}, 0x00)).empty());
    EXPECT_EQ(single(reader, request(Cmd::GetInfo, {}, 0x2A)).address, 0x2A);
    EXPECT_EQ(single(reader, request(Cmd::GetInfo, {}, 0xFF)).address, 0x2A);
}

TEST(ReaderConfig, OtherReadersRequestsGetNoAnswerAtAll) {
    Reader reader;
    for (std::uint8_t address : {0x01, 0x7F, 0xFE}) {
        EXPECT_TRUE(reader.handle(request(Cmd::GetInfo, {}, address)).empty());
        EXPECT_TRUE(reader.handle(request(Cmd::SetPower, {5}, address)).empty());
    }
    EXPECT_EQ(reader.params().power, 13);
}

TEST(ReaderConfig, UnknownCommandsAreIllegal) {
    Reader reader;
    for (std::uint8_t cmd : {0x00, 0x17, 0x1F, 0x2F, 0x30, 0x3F, 0x46, 0x99, 0xFF}) {
        const auto reply = single(reader, {proto::Direction::Request, 0xFF, 1, cmd, 0, {1, 2}});
        EXPECT_EQ(reply.cmd, cmd);
        EXPECT_EQ(reply.status, st::IllegalCommand) << "cmd " << int(cmd);
        EXPECT_TRUE(reply.data.empty());
    }
}

} // namespace
} // namespace vq::sim::test
