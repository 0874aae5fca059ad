#include "ports/port_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vq::ports {
namespace {

constexpr std::int32_t kOk = 0x00;
constexpr std::int32_t kCommError = 0x30;
constexpr std::int32_t kCrcError = 0x31;
constexpr std::int32_t kAlreadyOpen = 0x35;
constexpr std::int32_t kInvalidPort = 0x38;

TEST(BaudSearch, TriesTheRatesFastestFirstAndStopsAtTheFirstOpenOrOpenPort) {
    struct Row {
        const char* what;
        std::map<std::uint8_t, std::int32_t> resultOfCode; // codes not named fail with 0x30
        std::vector<std::uint8_t> tried;
        std::int32_t result;
        std::uint8_t baudCode;
        bool opened, alreadyOpen;
    } rows[] = {
        {"opens at 115200", {{6, kOk}}, {6}, kOk, 6, true, false},
        {"opens at 38400", {{2, kOk}}, {6, 5, 4, 2}, kOk, 2, true, false},
        {"opens at 9600, the last", {{0, kOk}}, {6, 5, 4, 2, 1, 0}, kOk, 0, true, false},
        {"open already at the second",
         {{5, kAlreadyOpen}, {2, kOk}},
         {6, 5},
         kAlreadyOpen,
         5,
         false,
         true},
        {"nothing answers", {}, {6, 5, 4, 2, 1, 0}, kCommError, 0, false, false},
        {"last failure is the one kept",
         {{0, kInvalidPort}},
         {6, 5, 4, 2, 1, 0},
         kInvalidPort,
         0,
         false,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::uint8_t> tried;
        const BaudSearch s = searchBaud([&](std::uint8_t code) {
            tried.push_back(code);
            const auto found = r.resultOfCode.find(code);
            return found == r.resultOfCode.end() ? kCommError : found->second;
        });
        EXPECT_EQ(tried, r.tried);
        EXPECT_EQ(s.result, r.result);
        EXPECT_EQ(s.baudCode, r.baudCode);
        EXPECT_EQ(s.opened(), r.opened);
        EXPECT_EQ(s.alreadyOpen(), r.alreadyOpen);
    }
}

TEST(BaudSearch, NeverTriesTheCodeWithoutARate) {
    for (const std::uint8_t code : baudSearchOrder())
        EXPECT_NE(code, 3);
}

TEST(OpenDecisions, ReachabilityListingAndErrorReportFollowResultAndHandle) {
    struct Row {
        std::int32_t openedPort, result;
        bool unreachable, listed, reported;
    } rows[] = {
        {3, kOk, false, true, false},
        {3, kCrcError, false, true, false},
        {3, kCommError, true, false, false},
        {3, kAlreadyOpen, true, false, false},
        {kNoPort, kCommError, true, false, true},
        {kNoPort, kAlreadyOpen, true, false, false},
        {kNoPort, kInvalidPort, false, false, false},
        {kNoPort, kOk, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.openedPort) + " / " + std::to_string(r.result));
        EXPECT_EQ(readerUnreachable(r.result), r.unreachable);
        EXPECT_EQ(listsOpenedPort(r.openedPort, r.result), r.listed);
        EXPECT_EQ(reportsCommunicationError(r.openedPort, r.result), r.reported);
    }
}

TEST(PortNumberText, StripsBlanksAndThePrefixOnly) {
    struct Row {
        const char* item;
        const char* number;
    } rows[] = {
        {" COM12", "12"}, {"COM3", "3"},    {"7", "7"},    {" 7 \t", "7"},     {"COM", ""},
        {"", ""},         {"com4", "com4"}, {"COMx", "x"}, {"CO M4", "CO M4"}, {"COM 4", " 4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        EXPECT_EQ(portNumberText(r.item), r.number);
    }
}

TEST(ReopenWalk, DropsEveryPortThatDoesNotOpenUntilOneDoes) {
    struct Row {
        const char* what;
        std::vector<std::int32_t> ports;
        std::map<std::int32_t, std::int32_t> resultOfPort; // ports not named open
        std::vector<std::int32_t> tried, dropped;
        bool reopened;
    } rows[] = {
        {"none left", {}, {}, {}, {}, false},
        {"first opens", {4, 7}, {}, {4}, {}, true},
        {"first gone, second opens", {4, 7, 9}, {{4, kInvalidPort}}, {4, 7}, {4}, true},
        {"all gone", {4, 7}, {{4, kCommError}, {7, kAlreadyOpen}}, {4, 7}, {4, 7}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::int32_t> tried, dropped;
        const ReopenWalk walk = reopenFirstAnswering(
            r.ports,
            [&](std::int32_t port) {
                tried.push_back(port);
                const auto found = r.resultOfPort.find(port);
                return found == r.resultOfPort.end() ? kOk : found->second;
            },
            [&](std::int32_t port) {
                // A port is dropped before the next one is tried.
                EXPECT_EQ(tried.back(), port);
                dropped.push_back(port);
            });
        EXPECT_EQ(tried, r.tried);
        EXPECT_EQ(dropped, r.dropped);
        EXPECT_EQ(walk.dropped, r.dropped.size());
        EXPECT_EQ(walk.reopened, r.reopened);
    }
}

} // namespace
} // namespace vq::ports
