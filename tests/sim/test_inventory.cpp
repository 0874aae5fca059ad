// G2Inventory through frames: record layout, splitting into frames, the final status and the
// tags that must stay hidden.
#include "frames.h"
#include "sim/model/population.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vq::sim::test {
namespace {

namespace st = proto::status;
using proto::Cmd;

Gen2Tag tagWithEpc(Bytes epc) {
    return Gen2Tag(std::move(epc), {0xE2, 0x00}, {});
}

// The EPCs of every frame's records, in order; fails when a frame's index is not its place in
// the answer or a count byte and the records disagree, so a record that straddles frames shows.
std::vector<Bytes> epcsOf(const std::vector<proto::Frame>& frames) {
    std::vector<Bytes> epcs;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto& frame = frames[f];
        EXPECT_GE(frame.data.size(), 2u);
        if (frame.data.size() < 2) {
            return epcs;
        }
        EXPECT_LE(frame.data.size(), proto::kMaxReplyData);
        EXPECT_EQ(frame.data[0], f) << "frame index";
        std::size_t at = 2;
        for (int i = 0; i < frame.data[1]; ++i) {
            EXPECT_LT(at, frame.data.size());
            if (at >= frame.data.size()) {
                return epcs;
            }
            const std::size_t length = frame.data[at];
            EXPECT_LE(at + 1 + length, frame.data.size());
            epcs.emplace_back(frame.data.begin() + static_cast<std::ptrdiff_t>(at + 1),
                              frame.data.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                       at + 1 + length, frame.data.size())));
            at += 1 + length;
        }
        EXPECT_EQ(at, frame.data.size()) << "bytes after the last record";
    }
    return epcs;
}

std::vector<Bytes> epcsOf(const Population& population) {
    std::vector<Bytes> epcs;
    for (const auto& tag : population.gen2) {
        epcs.push_back(tag.epc());
    }
    return epcs;
}

TEST(Inventory, ShuffledRoundsKeepTheSetAndVaryTheLastTag) {
    Reader reader({}, demoPopulation());
    reader.shuffleRounds(3);
    auto expected = epcsOf(reader.population());
    std::sort(expected.begin(), expected.end());
    std::set<Bytes> lastTags;
    for (int round = 0; round < 20; ++round) {
        auto epcs = epcsOf(reader.handle(request(Cmd::G2Inventory)));
        ASSERT_FALSE(epcs.empty());
        lastTags.insert(epcs.back());
        std::sort(epcs.begin(), epcs.end());
        EXPECT_EQ(epcs, expected) << "round " << round;
    }
    EXPECT_GT(lastTags.size(), 1u) << "every round ended on the same tag";

    Reader again({}, demoPopulation());
    again.shuffleRounds(3);
    Reader fresh({}, demoPopulation());
    fresh.shuffleRounds(3);
    EXPECT_EQ(epcsOf(again.handle(request(Cmd::G2Inventory))),
              epcsOf(fresh.handle(request(Cmd::G2Inventory))))
        << "the same seed must give the same order";
}

TEST(Inventory, DemoFieldFitsOneFrameWithEveryEpc) {
    Reader reader({}, demoPopulation());
    const auto frames = reader.handle(request(Cmd::G2Inventory, {}, 0xFF, 9));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].status, st::InventoryDone);
    EXPECT_EQ(frames[0].seq, 9);
    EXPECT_EQ(frames[0].cmd, 0x20);
    EXPECT_EQ(frames[0].data[1], 5);
    EXPECT_EQ(epcsOf(frames), epcsOf(reader.population()));
}

TEST(Inventory, TwoHundredTagsSpreadOverFramesOfWholeRecords) {
    Population field;
    field.gen2 = randomGen2Tags(200, 11);
    Reader reader({}, field);
    const auto frames = reader.handle(request(Cmd::G2Inventory, {}, 0xFF, 3));

    // A 12-byte EPC makes a 13-byte record: 19 records, index and count fill 249 of 249 bytes.
    ASSERT_EQ(frames.size(), 11u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].seq, 3);
        EXPECT_EQ(frames[i].cmd, 0x20);
        EXPECT_EQ(frames[i].status, i + 1 < frames.size() ? st::MoreData : st::InventoryDone);
        EXPECT_EQ(frames[i].data[0], i);
        EXPECT_EQ(frames[i].data[1], i + 1 < frames.size() ? 19 : 10);
        EXPECT_TRUE(proto::encode(frames[i]).has_value());
    }
    EXPECT_EQ(epcsOf(frames), epcsOf(reader.population()));
}

TEST(Inventory, LongestEpcsStillFitWholeAndMixWithShortOnes) {
    Population field;
    for (std::uint8_t i = 0; i < 4; ++i) {
        field.gen2.push_back(tagWithEpc(Bytes(proto::kMaxEpcBytes, i)));
    }
    field.gen2.push_back(tagWithEpc({0xAB, 0xCD}));
    Reader reader({}, field);
    const auto frames = reader.handle(request(Cmd::G2Inventory));
    // 63-byte records: three fit (191 bytes with index and count), a fourth would need 254.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].data[1], 3);
    EXPECT_EQ(frames[1].data[1], 2);
    EXPECT_EQ(epcsOf(frames), epcsOf(reader.population()));
}

TEST(Inventory, EmptyFieldAnswersNoTagWithCountZero) {
    Reader reader;
    const auto frames = reader.handle(request(Cmd::G2Inventory));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].status, st::NoTag);
    EXPECT_EQ(frames[0].data, (Bytes{0x00, 0x00}));
}

TEST(Inventory, KilledAndReadProtectedTagsStayHidden) {
    Population field;
    field.gen2.push_back(tagWithEpc({0x01, 0x01}));
    field.gen2.push_back(tagWithEpc({0x02, 0x02}));
    field.gen2.push_back(tagWithEpc({0x03, 0x03}));
    field.gen2[0].setKilled(true);
    field.gen2[2].setReadProtected(true);
    Reader reader({}, field);
    const auto frames = reader.handle(request(Cmd::G2Inventory));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].status, st::InventoryDone);
    EXPECT_EQ(epcsOf(frames), (std::vector<Bytes>{{0x02, 0x02}}));

    reader.population().gen2[1].setReadProtected(true);
    EXPECT_EQ(single(reader, request(Cmd::G2Inventory)).status, st::NoTag);
}

TEST(Inventory, RoundsCutShortByCapacityOrScanTimeSaySo) {
    Population field;
    field.gen2 = randomGen2Tags(30, 5);

    ReaderParams small;
    small.tagCapacity = 25;
    Reader full(small, field);
    const auto fullFrames = full.handle(request(Cmd::G2Inventory));
    EXPECT_EQ(fullFrames.back().status, st::ReaderFull);
    EXPECT_EQ(epcsOf(fullFrames).size(), 25u);

    ReaderParams justEnough;
    justEnough.tagCapacity = 30; // every tag in the field fits: the round is complete
    Reader exact(justEnough, field);
    const auto exactFrames = exact.handle(request(Cmd::G2Inventory));
    EXPECT_EQ(exactFrames.back().status, st::InventoryDone);
    EXPECT_EQ(epcsOf(exactFrames).size(), 30u);

    ReaderParams slow;
    slow.scanTime = 3;   // 300 ms
    slow.tagReadMs = 20; // 15 tags fit
    Reader overflow(slow, field);
    const auto overflowFrames = overflow.handle(request(Cmd::G2Inventory));
    EXPECT_EQ(overflowFrames.back().status, st::ScanTimeOverflow);
    EXPECT_EQ(epcsOf(overflowFrames).size(), 15u);
    EXPECT_EQ(overflow.lastAirTimeMs(), 300u);
}

TEST(Inventory, RequestDataIsALengthError) {
    Reader reader({}, demoPopulation());
    const auto reply = single(reader, request(Cmd::G2Inventory, {0}));
    EXPECT_EQ(reply.status, st::CommandLengthWrong);
    EXPECT_TRUE(reply.data.empty());
}

} // namespace
} // namespace vq::sim::test
