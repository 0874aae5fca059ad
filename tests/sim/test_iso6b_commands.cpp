// The 18000-6B commands on the model, as request sequences: write then read back, lock then
// write stopped and the lock checked, and every status of each command once.
#include "frames.h"
#include "protocol/messages.h"

#include <gtest/gtest.h>

namespace vq::sim::test {
namespace {

namespace st = proto::status;
using proto::Cmd;
using proto::Iso6bId;

const Iso6bId kLarge{0xE0, 0x04, 0x01, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
const Iso6bId kSmall{0xE0, 0x04, 0x01, 0x00, 0xA1, 0xB2, 0xC3, 0xD5};
const Iso6bId kUnknown{0xE0, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t kSmallSize = 16;
constexpr std::uint8_t kSmallLockedByte = 12;

Bytes idBytes(const Iso6bId& id) {
    return {id.begin(), id.end()};
}

// A full-size tag and a 16-byte one with content after its ID and byte 12 locked.
Population field() {
    Population p;
    p.iso6b.emplace_back(kLarge);
    Bytes memory = idBytes(kSmall);
    for (std::uint8_t b = 8; b < kSmallSize; ++b) {
        memory.push_back(static_cast<std::uint8_t>(0x10 + b));
    }
    p.iso6b.emplace_back(kSmall, memory);
    p.iso6b.back().lockByte(kSmallLockedByte);
    return p;
}

Population empty() {
    return {};
}

Bytes condition(std::uint8_t cond, std::uint8_t start, std::uint8_t mask, const Iso6bId& content) {
    return proto::B6ConditionRequest{cond, start, mask, content}.encode();
}

Bytes read(const Iso6bId& id, std::uint8_t start, std::uint8_t count) {
    return proto::B6ReadRequest{id, start, count}.encode();
}

Bytes write(const Iso6bId& id, std::uint8_t start, Bytes data) {
    return proto::B6WriteRequest{id, start, std::move(data)}.encode();
}

Bytes byteAt(const Iso6bId& id, std::uint8_t address) {
    return proto::B6ByteRequest{id, address}.encode();
}

// The DATA of a one-frame condition answer: frame index 0, count, IDs.
Bytes records(const std::vector<Iso6bId>& ids) {
    Bytes out{0, static_cast<std::uint8_t>(ids.size())};
    for (const auto& id : ids) {
        out.insert(out.end(), id.begin(), id.end());
    }
    return out;
}

class Iso6b : public ::testing::TestWithParam<Sequence> {};
TEST_P(Iso6b, Answers) {
    runSequence(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Iso6b,
    ::testing::Values(
        Sequence{"InventoryOneGivesTheFirstId",
                 {{Cmd::B6InventoryOne, {}, st::Ok, idBytes(kLarge)},
                  {Cmd::B6InventoryOne, {0}, st::CommandLengthWrong, {}}},
                 field},
        Sequence{"NoTagAnywhere",
                 {{Cmd::B6InventoryOne, {}, st::NoTag, {}},
                  {Cmd::B6InventoryCondition, condition(0, 0, 0, {}), st::NoTag, {0x00, 0x00}},
                  {Cmd::B6Read, read(kLarge, 0, 0), st::NoTag, {}}},
                 empty},
        Sequence{
            "ConditionsOverMaskedBytes",
            {{Cmd::B6InventoryCondition, condition(0, 0, 0xFF, kSmall), st::B6InventoryDone,
              records({kSmall})},
             {Cmd::B6InventoryCondition, condition(1, 0, 0x01, kSmall), st::B6InventoryDone,
              records({kLarge})},
             // Bytes 8 and 9: 0x0000 on the large tag, 0x1819 on the small one.
             {Cmd::B6InventoryCondition, condition(2, 8, 0xC0, {0x18, 0x18}), st::B6InventoryDone,
              records({kSmall})},
             {Cmd::B6InventoryCondition, condition(3, 8, 0xC0, {0x18, 0x19}), st::B6InventoryDone,
              records({kLarge})},
             {Cmd::B6InventoryCondition, condition(0, 0, 0, {}), st::B6InventoryDone,
              records({kLarge, kSmall})},
             // Byte 16 lies past the small tag's memory: only the large tag can match.
             {Cmd::B6InventoryCondition, condition(1, 9, 0x80 >> 7, {0, 0, 0, 0, 0, 0, 0, 9}),
              st::B6InventoryDone, records({kLarge})},
             {Cmd::B6InventoryCondition, condition(0, 0, 0xFF, kUnknown), st::NoTag, {0x00, 0x00}},
             {Cmd::B6InventoryCondition, condition(4, 0, 0, {}), st::ParameterError, {}},
             {Cmd::B6InventoryCondition, condition(0, 224, 0, {}), st::ParameterError, {}},
             {Cmd::B6InventoryCondition, {0, 0, 0}, st::CommandLengthWrong, {}}},
            field},
        Sequence{"ReadRules",
                 {{Cmd::B6Read, read(kLarge, 0, 0), st::Ok, {}},
                  {Cmd::B6Read,
                   read(kSmall, 0, 9),
                   st::Ok,
                   {0xE0, 0x04, 0x01, 0x00, 0xA1, 0xB2, 0xC3, 0xD5, 0x18}},
                  {Cmd::B6Read, read(kSmall, 8, 9), st::ParameterError, {}},
                  {Cmd::B6Read, read(kLarge, 192, 32), st::Ok, Bytes(32, 0)},
                  {Cmd::B6Read, read(kLarge, 0, 33), st::ParameterError, {}},
                  {Cmd::B6Read, read(kUnknown, 0, 1), st::NoTag, {}},
                  // The values first, then the tag, then this tag's memory.
                  {Cmd::B6Read, read(kUnknown, 224, 1), st::ParameterError, {}},
                  {Cmd::B6Read, read(kUnknown, 0, 33), st::ParameterError, {}},
                  {Cmd::B6Read, read(kUnknown, 200, 32), st::NoTag, {}},
                  {Cmd::B6Read, read(kSmall, 200, 1), st::ParameterError, {}}},
                 field},
        Sequence{"WriteThenReadBack",
                 {{Cmd::B6Write, write(kLarge, 20, {1, 2, 3}), st::Ok, {}},
                  {Cmd::B6Read, read(kLarge, 19, 5), st::Ok, {0, 1, 2, 3, 0}}},
                 field},
        Sequence{"WriteStopsAtTheFirstLockedByte",
                 {{Cmd::B6Write, write(kSmall, 10, {0xA, 0xB, 0xC, 0xD}), st::LockedBytes, {2}},
                  {Cmd::B6Read, read(kSmall, 10, 4), st::Ok, {0xA, 0xB, 0x1C, 0x1D}},
                  {Cmd::B6Write, write(kSmall, 0, {1}), st::LockedBytes, {0}}},
                 field},
        Sequence{"WritePastTheMemoryWritesNothing",
                 {{Cmd::B6Write, write(kSmall, 14, {1, 2, 3}), st::ParameterError, {}},
                  {Cmd::B6Read, read(kSmall, 14, 2), st::Ok, {0x1E, 0x1F}},
                  {Cmd::B6Write, write(kSmall, 14, {}), st::ParameterError, {}},
                  {Cmd::B6Write, write(kSmall, 0, Bytes(33, 1)), st::ParameterError, {}},
                  {Cmd::B6Write, write(kUnknown, 14, {1}), st::NoTag, {}}},
                 field},
        Sequence{"LockThenWriteStoppedAndCheckShowsIt",
                 {{Cmd::B6CheckLock, byteAt(kLarge, 30), st::Ok, {0}},
                  {Cmd::B6LockByte, byteAt(kLarge, 30), st::Ok, {}},
                  {Cmd::B6LockByte, byteAt(kLarge, 30), st::AlreadyLocked, {}},
                  {Cmd::B6CheckLock, byteAt(kLarge, 30), st::Ok, {1}},
                  {Cmd::B6Write, write(kLarge, 29, {7, 7}), st::LockedBytes, {1}}},
                 field},
        Sequence{"LockRules",
                 {{Cmd::B6LockByte, byteAt(kSmall, 7), st::AlreadyLocked, {}},
                  {Cmd::B6CheckLock, byteAt(kSmall, 0), st::Ok, {1}},
                  {Cmd::B6LockByte, byteAt(kSmall, kSmallSize), st::CannotLock, {}},
                  {Cmd::B6CheckLock, byteAt(kSmall, kSmallSize), st::ParameterError, {}},
                  {Cmd::B6LockByte, byteAt(kLarge, 224), st::ParameterError, {}},
                  {Cmd::B6CheckLock, byteAt(kUnknown, 8), st::NoTag, {}},
                  {Cmd::B6LockByte, {0, 1}, st::CommandLengthWrong, {}}},
                 field}),
    [](const auto& info) { return info.param.name; });

// A condition that many tags match answers over several frames: whole IDs in each, every frame
// but the last saying more follow, every ID once.
TEST(Iso6bInventory, ManyMatchesSpanFrames) {
    Population p;
    for (std::uint8_t i = 0; i < 100; ++i) {
        p.iso6b.emplace_back(Iso6bId{0xE0, 0x04, 0, 0, 0, 0, 0, i});
    }
    Reader reader({}, p);
    const auto frames = reader.handle(request(Cmd::B6InventoryCondition, condition(0, 0, 0, {})));
    ASSERT_EQ(frames.size(), 4u); // 30 IDs fit the 249 DATA bytes of one frame
    std::vector<std::uint8_t> lastBytes;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const bool last = f + 1 == frames.size();
        EXPECT_EQ(frames[f].status, last ? st::B6InventoryDone : st::MoreData);
        const auto split = proto::splitInventoryRecords(frames[f].data, proto::kIso6bIdBytes);
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(split->frameIndex, f);
        for (const auto& record : split->records) {
            lastBytes.push_back(record.back());
        }
    }
    ASSERT_EQ(lastBytes.size(), 100u);
    for (std::uint8_t i = 0; i < 100; ++i) {
        EXPECT_EQ(lastBytes[i], i);
    }
}

} // namespace
} // namespace vq::sim::test
