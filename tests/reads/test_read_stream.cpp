#include "reads/read_stream.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace testing;

struct RecordingSink : ReadSink {
    std::vector<Round> rounds;
    std::vector<Snapshot> finishes;
    std::size_t takes = SIZE_MAX; // the reads of a round it takes at most
    std::size_t round(const Round& r) override {
        rounds.push_back(r);
        return std::min(r.reads.size(), takes);
    }
    void finish(const Snapshot& last) override { finishes.push_back(last); }
};

class ReadStreamTest : public ::testing::Test {
protected:
    Round add(std::initializer_list<const char*> epcs, std::int32_t result = 0x01) {
        const Answer a = inventoryAnswer(epcs, result);
        return stream.addRound(a.answer);
    }

    FakeClock clock;
    ReadStream stream{3, clock.function()};
};

TEST_F(ReadStreamTest, ReadsCarryTheirRoundsTimeIndexAndPort) {
    RecordingSink sink;
    stream.addSink(sink);
    clock.now = kT0 + 250ms;
    add({"E2801105200074A1B2C3D4E5", "ABCD"});
    clock.now = kT0 + 500ms;
    add({"ABCD"}, 0x03);

    ASSERT_EQ(sink.rounds.size(), 2u);
    const Round& first = sink.rounds[0];
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(first.time, kT0 + 250ms);
    EXPECT_FALSE(first.failed);
    EXPECT_EQ(first.reportedTags, 2);
    EXPECT_EQ(first.resultText, "Return before Inventory finished");
    ASSERT_EQ(first.reads.size(), 2u);
    EXPECT_EQ(first.reads[0].epc, "E2801105200074A1B2C3D4E5");
    EXPECT_EQ(first.reads[1].epc, "ABCD");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(first.reads[i].index, i + 1);
        EXPECT_EQ(first.reads[i].round, 1u);
        EXPECT_EQ(first.reads[i].time, kT0 + 250ms);
        EXPECT_EQ(first.reads[i].com, 3);
        EXPECT_EQ(first.reads[i].uri, "");
    }
    EXPECT_EQ(sink.rounds[1].number, 2u);
    EXPECT_EQ(sink.rounds[1].reads.at(0).index, 1);
    EXPECT_EQ(sink.rounds[1].reads.at(0).time, kT0 + 500ms);
}

TEST_F(ReadStreamTest, FailedRoundsAreCountedAndNumberedWithTheOthers) {
    RecordingSink sink;
    stream.addSink(sink);
    add({"ABCD"});
    const Answer failed = failedAnswer(0x30, "no answer within 600 ms");
    stream.addRound(failed.answer);
    add({}, 0xFB); // no tag in the field is an ordinary round
    add({"ABCD"});

    const Round& r = sink.rounds.at(1);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.number, 2u);
    EXPECT_EQ(r.result, 0x30);
    EXPECT_EQ(r.resultText, "Communication error");
    EXPECT_EQ(r.detail, "no answer within 600 ms");
    EXPECT_TRUE(r.reads.empty());
    EXPECT_FALSE(sink.rounds.at(2).failed);
    EXPECT_EQ(sink.rounds.at(3).number, 4u);

    const Snapshot s = stream.snapshot();
    EXPECT_EQ(s.rounds, 4u);
    EXPECT_EQ(s.failedRounds, 1u);
    EXPECT_EQ(s.reads, 2u);
    EXPECT_EQ(s.distinctTags, 1u);
}

TEST_F(ReadStreamTest, CountsPerTagAndForTheRun) {
    clock.now = kT0 + 1s;
    add({"AAAA", "BBBB"});
    clock.now = kT0 + 2s;
    add({"BBBB", "CCCC", "BBBB"});
    stream.setReconnections(2);
    stream.setReconnections(1); // the driver's total never goes down; an older figure is stale
    clock.now = kT0 + 4s;

    const Snapshot s = stream.snapshot();
    EXPECT_EQ(s.start, kT0);
    EXPECT_EQ(s.now, kT0 + 4s);
    EXPECT_EQ(s.elapsed(), 4s);
    EXPECT_EQ(s.rounds, 2u);
    EXPECT_EQ(s.reads, 5u);
    EXPECT_EQ(s.distinctTags, 3u);
    EXPECT_EQ(s.reconnections, 2u);
    EXPECT_DOUBLE_EQ(s.readsPerSecond, 5 / 4.0);
    EXPECT_DOUBLE_EQ(s.fieldPerSecond10s, 5 / 4.0);

    const struct {
        const char* epc;
        std::uint64_t reads;
        TimePoint first, last;
    } expected[] = {{"AAAA", 1, kT0 + 1s, kT0 + 1s},
                    {"BBBB", 3, kT0 + 1s, kT0 + 2s},
                    {"CCCC", 1, kT0 + 2s, kT0 + 2s}};
    ASSERT_EQ(s.tags.size(), 3u); // in the order first seen
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.tags[i].epc, expected[i].epc);
        EXPECT_EQ(s.tags[i].reads, expected[i].reads) << expected[i].epc;
        EXPECT_EQ(s.tags[i].firstSeen, expected[i].first) << expected[i].epc;
        EXPECT_EQ(s.tags[i].lastSeen, expected[i].last) << expected[i].epc;
        EXPECT_DOUBLE_EQ(s.tags[i].perSecond10s, expected[i].reads / 4.0) << expected[i].epc;
    }
    EXPECT_TRUE(stream.snapshot(false).tags.empty());
}

TEST_F(ReadStreamTest, TenSecondRatesFollowTheFieldWhileTheRunRateAverages) {
    // Twenty seconds of rounds every 100 ms: tag A in every round, tag B only in the first five
    // seconds.
    for (int i = 0; i < 200; ++i) {
        clock.now = kT0 + std::chrono::milliseconds(50 + 100 * i);
        if (i < 50) {
            add({"AAAA", "BBBB"});
        } else {
            add({"AAAA"});
        }
    }
    clock.now = kT0 + 20s;
    const Snapshot s = stream.snapshot();
    EXPECT_DOUBLE_EQ(s.readsPerSecond, 250 / 20.0);
    EXPECT_DOUBLE_EQ(s.fieldPerSecond10s, 10.0);
    EXPECT_DOUBLE_EQ(s.tags.at(0).perSecond10s, 10.0);
    EXPECT_DOUBLE_EQ(s.tags.at(1).perSecond10s, 0.0);
    EXPECT_EQ(s.tags.at(1).lastSeen, kT0 + 4950ms);
}

TEST_F(ReadStreamTest, AClockSteppedBackKeepsItsStampsButNotTheCountersTime) {
    clock.now = kT0 + 5s;
    add({"AAAA"});
    clock.now = kT0 + 2s;
    const Round r = add({"AAAA"});
    EXPECT_EQ(r.time, kT0 + 2s);
    const Snapshot s = stream.snapshot();
    EXPECT_EQ(s.now, kT0 + 5s);
    EXPECT_EQ(s.tags.at(0).lastSeen, kT0 + 5s);
    EXPECT_DOUBLE_EQ(s.tags.at(0).perSecond10s, 2 / 5.0);
}

TEST(ReadStreamDecoding, EachTagIsDecodedOnceAndEveryReadCarriesItsUri) {
    FakeClock clock;
    std::map<std::string, int> calls;
    ReadStream stream(7, clock.function(), [&](std::span<const std::uint8_t> epc) {
        std::string hex;
        for (const std::uint8_t b : epc) {
            hex += std::to_string(b) + ".";
        }
        ++calls[hex];
        return "urn:test:" + hex;
    });
    EXPECT_TRUE(stream.decoding());
    for (int i = 0; i < 3; ++i) {
        const Answer a = inventoryAnswer({"0102", "FF"});
        const Round r = stream.addRound(a.answer);
        ASSERT_EQ(r.reads.size(), 2u);
        EXPECT_EQ(r.reads[0].uri, "urn:test:1.2.");
        EXPECT_EQ(r.reads[1].uri, "urn:test:255.");
    }
    EXPECT_EQ(calls, (std::map<std::string, int>{{"1.2.", 1}, {"255.", 1}}));
    EXPECT_EQ(stream.snapshot().tags.at(1).uri, "urn:test:255.");
}

TEST_F(ReadStreamTest, ResultTextsCanBeTheCommandLinesOwn) {
    stream.setResultText([](std::uint8_t code) { return "status " + std::to_string(code); });
    EXPECT_EQ(add({"AAAA"}).resultText, "status 1");
    const Answer failed = failedAnswer(0x130); // only the low byte is the code
    EXPECT_EQ(stream.addRound(failed.answer).resultText, "status 48");
}

// An output that gave up on the last lines of a run did not write those reads: the counts say
// what every output took, so that a summary counts exactly the lines written.
TEST_F(ReadStreamTest, OnlyTheReadsEverySinkTookAreCounted) {
    RecordingSink all, some;
    stream.addSink(all);
    stream.addSink(some);
    add({"AAAA", "BBBB"});
    some.takes = 1;
    const Round cut = add({"BBBB", "CCCC", "DDDD"});
    EXPECT_EQ(all.rounds.at(1).reads.size(), 3u) << "every sink is offered the whole round";
    ASSERT_EQ(cut.reads.size(), 1u);
    EXPECT_EQ(cut.reads[0].epc, "BBBB");
    const Snapshot s = stream.snapshot();
    EXPECT_EQ(s.rounds, 2u);
    EXPECT_EQ(s.reads, 3u);
    EXPECT_EQ(s.distinctTags, 2u);
    ASSERT_EQ(s.tags.size(), 2u);
    EXPECT_EQ(s.tags[1].epc, "BBBB");
    EXPECT_EQ(s.tags[1].reads, 2u);
}

TEST_F(ReadStreamTest, FinishHandsEveryTagToTheSinks) {
    RecordingSink a, b;
    stream.addSink(a);
    stream.addSink(b);
    add({"AAAA", "BBBB"});
    const Snapshot last = stream.finish();
    EXPECT_EQ(last.tags.size(), 2u);
    for (const RecordingSink* sink : {&a, &b}) {
        ASSERT_EQ(sink->finishes.size(), 1u);
        EXPECT_EQ(sink->finishes[0].tags.size(), 2u);
        EXPECT_EQ(sink->rounds.size(), 1u);
    }
}

} // namespace
} // namespace vq::reads
