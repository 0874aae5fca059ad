// The serving layer's logic without a terminal: the command line and fault injection.
#include "protocol/frame.h"
#include "sim/serve/fault_injector.h"
#include "sim/serve/options.h"
#include "sim/serve/pty_server.h"

#include <gtest/gtest.h>

#include <map>

namespace vq::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Answer = std::vector<Bytes>;

// A three-frame answer, as an inventory would give.
Answer sampleAnswer() {
    Answer frames;
    for (std::uint8_t status : {0x03, 0x03, 0x01}) {
        frames.push_back(*proto::encodeReply(0, 9, 0x20, status, Bytes(40, status)));
    }
    return frames;
}

std::size_t totalBytes(const Answer& frames) {
    std::size_t n = 0;
    for (const auto& f : frames) {
        n += f.size();
    }
    return n;
}

std::size_t wholeFrames(const Answer& frames) {
    proto::FrameParser parser(proto::Direction::Reply);
    for (const auto& f : frames) {
        parser.push(f);
    }
    std::size_t n = 0;
    while (parser.next()) {
        ++n;
    }
    return n;
}

TEST(FaultInjector, RateZeroLeavesEveryAnswerAlone) {
    FaultInjector faults(0.0, 1);
    for (int i = 0; i < 500; ++i) {
        Answer answer = sampleAnswer();
        EXPECT_EQ(faults.apply(answer).kind, FaultKind::None);
        EXPECT_EQ(answer, sampleAnswer());
    }
    EXPECT_EQ(faults.answers(), 500u);
    EXPECT_EQ(faults.faulted(), 0u);
}

TEST(FaultInjector, EveryKindSpoilsTheAnswerItsOwnWay) {
    FaultInjector faults(1.0, 7);
    std::map<FaultKind, int> seen;
    for (int i = 0; i < 400; ++i) {
        Answer answer = sampleAnswer();
        const FaultDecision d = faults.apply(answer);
        ++seen[d.kind];
        switch (d.kind) {
        case FaultKind::Corrupt:
            EXPECT_EQ(totalBytes(answer), totalBytes(sampleAnswer()));
            EXPECT_EQ(wholeFrames(answer), 2u);
            break;
        case FaultKind::Truncate:
            EXPECT_GT(totalBytes(answer), 0u);
            EXPECT_LT(totalBytes(answer), totalBytes(sampleAnswer()));
            EXPECT_LT(wholeFrames(answer), 3u);
            break;
        case FaultKind::Delay:
            EXPECT_EQ(answer, sampleAnswer());
            EXPECT_GE(d.delay, kMinFaultDelay);
            EXPECT_LE(d.delay, kMaxFaultDelay);
            break;
        case FaultKind::Drop:
            EXPECT_TRUE(answer.empty());
            break;
        case FaultKind::None:
            ADD_FAILURE() << "rate 1 left an answer alone";
            break;
        }
    }
    EXPECT_EQ(faults.faulted(), 400u);
    for (FaultKind kind :
         {FaultKind::Corrupt, FaultKind::Truncate, FaultKind::Delay, FaultKind::Drop}) {
        EXPECT_GT(seen[kind], 50) << static_cast<int>(kind);
    }
}

TEST(FaultInjector, SameSeedSameFaultsAndTheRateIsKept) {
    FaultInjector a(0.2, 99);
    FaultInjector b(0.2, 99);
    for (int i = 0; i < 5000; ++i) {
        Answer x = sampleAnswer();
        Answer y = sampleAnswer();
        const auto dx = a.apply(x);
        const auto dy = b.apply(y);
        ASSERT_EQ(dx.kind, dy.kind);
        ASSERT_EQ(dx.delay, dy.delay);
        ASSERT_EQ(x, y);
    }
    EXPECT_GT(a.faulted(), 800u);
    EXPECT_LT(a.faulted(), 1200u);
}

// A targeted fault spoils the next answers to its command only, in its own way, whatever the
// rate; then that command is answered as before.
TEST(FaultInjector, TargetedFaultsHitTheirCommandTheirCountOfTimes) {
    FaultInjector faults(0.0, 1, {{0x20, FaultKind::Drop, 2}, {0x21, FaultKind::Corrupt, 1}});
    const auto once = [&](std::uint8_t cmd) {
        Answer answer = sampleAnswer();
        const FaultKind kind = faults.apply(answer, cmd).kind;
        return std::pair{kind, answer};
    };
    EXPECT_EQ(once(0x22).first, FaultKind::None);
    for (int i = 0; i < 2; ++i) {
        const auto [kind, answer] = once(0x20);
        EXPECT_EQ(kind, FaultKind::Drop);
        EXPECT_TRUE(answer.empty());
    }
    EXPECT_EQ(once(0x20).second, sampleAnswer());
    const auto [kind, answer] = once(0x21);
    EXPECT_EQ(kind, FaultKind::Corrupt);
    EXPECT_EQ(wholeFrames(answer), 2u);
    EXPECT_EQ(once(0x21).second, sampleAnswer());
    EXPECT_EQ(faults.faulted(), 3u);
}

TEST(Options, DefaultsAndEveryOptionInBothSpellings) {
    const auto plain = parseOptions({});
    ASSERT_TRUE(std::holds_alternative<Options>(plain));
    EXPECT_EQ(std::get<Options>(plain).com, 0);
    EXPECT_EQ(std::get<Options>(plain).seed, 1u);
    EXPECT_EQ(std::get<Options>(plain).serial, "VQSIM0001");

    const auto parsed =
        parseOptions({"--scenario", "f.json", "--tags=200", "--seed", "9", "--com", "70",
                      "--line-rate", "--fault-rate=0.25", "--baud", "6", "--address", "2a",
                      "--serial", "FT12AB", "--fault-on", "14:drop", "--fault-on=1a:truncate:3"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.scenario, "f.json");
    EXPECT_EQ(o.tags, 200u);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.com, 70);
    EXPECT_TRUE(o.lineRate);
    EXPECT_DOUBLE_EQ(o.faultRate, 0.25);
    EXPECT_EQ(o.baud, 6);
    EXPECT_EQ(o.address, 0x2A);
    EXPECT_EQ(o.serial, "FT12AB");
    ASSERT_EQ(o.targetedFaults.size(), 2u);
    EXPECT_EQ(o.targetedFaults[0].cmd, 0x14);
    EXPECT_EQ(o.targetedFaults[0].kind, FaultKind::Drop);
    EXPECT_EQ(o.targetedFaults[0].count, 1u);
    EXPECT_EQ(o.targetedFaults[1].cmd, 0x1A);
    EXPECT_EQ(o.targetedFaults[1].kind, FaultKind::Truncate);
    EXPECT_EQ(o.targetedFaults[1].count, 3u);
}

TEST(Options, RefusalsNameTheOption) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--tags", "10001"}, "--tags"},
        {{"--tags", "-1"}, "--tags"},
        {{"--seed", "x"}, "--seed"},
        {{"--com", "0"}, "--com"},
        {{"--com", "100"}, "--com"},
        {{"--fault-rate", "1.5"}, "--fault-rate"},
        {{"--fault-rate", "nan"}, "--fault-rate"},
        {{"--fault-on", "14"}, "--fault-on"},
        {{"--fault-on", "14:lose"}, "--fault-on"},
        {{"--fault-on", "100:drop"}, "--fault-on"},
        {{"--fault-on", "14:drop:0"}, "--fault-on"},
        {{"--fault-on", "14:drop:"}, "--fault-on"},
        {{"--baud", "3"}, "--baud"},
        {{"--baud", "256"}, "--baud"},
        {{"--address", "FF"}, "--address"},
        {{"--address", "0x10"}, "--address"},
        {{"--serial", ""}, "--serial"},
        {{"--serial", "A B"}, "--serial"},
        {{"--serial", "A/B"}, "--serial"},
        {{"--serial", std::string(65, 'A')}, "--serial"},
        {{"--scenario"}, "--scenario"},
        {{"--line-rate=1"}, "--line-rate"},
        {{"--frobnicate"}, "--frobnicate"},
    };
    for (const auto& [args, option] : cases) {
        const auto parsed = parseOptions(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << args[0];
        EXPECT_NE(std::get<std::string>(parsed).find(option), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

// Codes 3 and 4 name no rate: the line is never set up at some other speed in their place.
TEST(PtyServer, ServesOnlyABaudCodeThatNamesARate) {
    for (std::uint8_t code : {3, 4, 7}) {
        Reader reader;
        reader.params().baudCode = code;
        PtyServer server(reader, ServeOptions{});
        std::string error;
        EXPECT_FALSE(server.open(&error)) << int(code);
        EXPECT_NE(error.find("baud code " + std::to_string(code)), std::string::npos) << error;
    }
    Reader reader;
    PtyServer server(reader, ServeOptions{});
    std::string error;
    EXPECT_TRUE(server.open(&error)) << error;
}

} // namespace
} // namespace vq::sim
