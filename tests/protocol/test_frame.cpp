/*
 * Checks the wire format of frames and the parser that recovers them from a byte stream. Frames
 * are encoded, sometimes damaged or cut, pushed into a FrameParser and taken out again with
 * next(). A parser is built for one direction and keeps unread bytes and a count of checksum
 * failures between calls, so each case starts with a fresh one.
 */
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace vq::proto;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// Calls next() until it comes back empty, which means no whole frame is left; a partial one may
// still be waiting in the parser.
std::vector<Frame> drain(FrameParser& p) {
    std::vector<Frame> out;
    while (auto f = p.next()) {
        out.push_back(*f);
    }
    return out;
}

Frame sampleReply() {
    return Frame{Direction::Reply, 0x00, 7, 0x20, 0x01, {0x01, 0x02, 0xE2, 0x00}};
}

} // namespace

TEST(Crc16, CheckValueAndKnownFrame) {
    EXPECT_EQ(crc16(bytesOf("123456789")), 0x29B1);
    const auto frame = encodeRequest(0xFF, 1, 0x10, {});
    ASSERT_TRUE(frame);
    // The second byte counts what follows it: address FF, sequence 01, command 10 and two checksum
    // bytes make 5.
    EXPECT_EQ(*frame, (std::vector<std::uint8_t>{0xA5, 0x05, 0xFF, 0x01, 0x10, 0x4A, 0x19}));
}

TEST(FrameCodec, RoundTripsBothDirectionsAndSizes) {
    for (auto dir : {Direction::Request, Direction::Reply}) {
        const std::size_t maxData = dir == Direction::Request ? kMaxRequestData : kMaxReplyData;
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{100}, maxData}) {
            // A request has no status on the wire, so its status must be 0 here or the decoded
            // frame would not equal f.
            Frame f{dir,
                    0x12,
                    0x34,
                    0x21,
                    dir == Direction::Reply ? std::uint8_t{0xFC} : std::uint8_t{0},
                    std::vector<std::uint8_t>(n)};
            for (std::size_t i = 0; i < n; ++i) {
                // The shifted term breaks the plain step of 7 (index 8 gives 56 + 1 = 57), and the
                // cast keeps the low eight bits.
                f.data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 3));
            }
            const auto wire = encode(f);
            ASSERT_TRUE(wire) << n;
            FrameParser p(dir);
            p.push(*wire);
            const auto got = drain(p);
            ASSERT_EQ(got.size(), 1u) << n;
            EXPECT_EQ(got[0], f);
            EXPECT_EQ(p.pending(), 0u);
        }
    }
}

TEST(FrameCodec, RefusesDataThatDoesNotFitOneFrame) {
    EXPECT_FALSE(encodeRequest(0, 0, 0x22, std::vector<std::uint8_t>(kMaxRequestData + 1)));
    EXPECT_FALSE(encodeReply(0, 0, 0x20, 0, std::vector<std::uint8_t>(kMaxReplyData + 1)));
}

TEST(FrameParser, HandlesCorruptionCases) {
    const auto good = *encode(sampleReply());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> wire;
        std::size_t frames;
        std::size_t crcFailures;
    };
    auto badCrc = good;
    // Flips one bit behind the length byte, so the frame keeps its size and only the checksum
    // disagrees.
    badCrc[7] ^= 0x40;
    auto shortFrame = good;
    shortFrame.resize(good.size() - 3);
    // Holds two false reply starts: 5A with length 02, too small for a frame, and 5A with length
    // FF. The parser must not wait for 255 more bytes before finding the good frame.
    std::vector<std::uint8_t> garbageFirst{0x00, 0x5A, 0x02, 0x5A, 0xFF, 0x13};
    garbageFirst.insert(garbageFirst.end(), good.begin(), good.end());
    std::vector<std::uint8_t> corruptThenGood = badCrc;
    corruptThenGood.insert(corruptThenGood.end(), good.begin(), good.end());
    std::vector<std::uint8_t> requestStart{0xA5, 0x05, 0xFF, 0x01, 0x10, 0x4A, 0x19};
    std::vector<std::uint8_t> tooShortLen{0x5A, 0x03, 0x00, 0x00, 0x00};
    tooShortLen.insert(tooShortLen.end(), good.begin(), good.end());

    const Case cases[] = {
        {"good", good, 1, 0},
        {"bad crc", badCrc, 0, 1},
        {"short frame waits", shortFrame, 0, 0},
        {"garbage before frame", garbageFirst, 1, 0},
        {"corrupt frame then good", corruptThenGood, 1, 1},
        {"frame of the other direction", requestStart, 0, 0},
        {"length below minimum", tooShortLen, 1, 0},
    };
    for (const auto& c : cases) {
        FrameParser p(Direction::Reply);
        p.push(c.wire);
        const auto got = drain(p);
        EXPECT_EQ(got.size(), c.frames) << c.name;
        if (c.frames == 1 && !got.empty()) {
            EXPECT_EQ(got[0], sampleReply()) << c.name;
        }
        EXPECT_EQ(p.crcFailures(), c.crcFailures) << c.name;
    }
}

TEST(FrameParser, FrameSplitAcrossReadsAtEveryPoint) {
    const auto good = *encode(sampleReply());
    for (std::size_t cut = 0; cut <= good.size(); ++cut) {
        FrameParser p(Direction::Reply);
        p.push(std::span(good).first(cut));
        // At the last cut the whole frame is already in; calling next() here would take it and
        // leave nothing for the check below.
        if (cut < good.size()) {
            EXPECT_FALSE(p.next()) << cut;
        }
        p.push(std::span(good).subspan(cut));
        const auto f = p.next();
        ASSERT_TRUE(f) << cut;
        EXPECT_EQ(*f, sampleReply());
    }
}

TEST(FrameParser, SeveralFramesInOneRead) {
    std::vector<std::uint8_t> wire;
    for (std::uint8_t seq = 0; seq < 5; ++seq) {
        auto f = sampleReply();
        f.seq = seq;
        const auto w = *encode(f);
        wire.insert(wire.end(), w.begin(), w.end());
    }
    FrameParser p(Direction::Reply);
    p.push(wire);
    const auto got = drain(p);
    // Stops the test on a wrong count, since the loop below indexes got.
    ASSERT_EQ(got.size(), 5u);
    for (std::uint8_t seq = 0; seq < 5; ++seq) {
        EXPECT_EQ(got[seq].seq, seq);
    }
}
