// Tag memory layout and the populations: StoredCRC and PC, TID padding, the demo field and
// the random fields.
#include "protocol/hex.h"
#include "sim/model/population.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace vq::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using proto::parseHex;
using proto::toHex;

Bytes bytesOf(const std::vector<std::uint16_t>& words) {
    Bytes out;
    for (auto w : words) {
        out.push_back(static_cast<std::uint8_t>(w >> 8));
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return out;
}

TEST(Gen2Crc, MatchesTheStandardCheckValue) {
    const std::string text = "123456789";
    EXPECT_EQ(gen2Crc16(Bytes(text.begin(), text.end())), 0xD64E);
}

TEST(Gen2Crc, EveryDemoEpcBankChecksWithTheGen2Residue) {
    // A receiver running the CRC over PC, EPC and the StoredCRC itself ends on 0x1D0F
    // (before the final complement).
    for (const Gen2Tag& tag : demoPopulation().gen2) {
        const Bytes bank = bytesOf(tag.bankWords(Bank::Epc));
        Bytes check(bank.begin() + 2,
                    bank.begin() + 4 + static_cast<std::ptrdiff_t>(tag.epc().size()));
        check.push_back(bank[0]);
        check.push_back(bank[1]);
        EXPECT_EQ(static_cast<std::uint16_t>(~gen2Crc16(check)), 0x1D0F) << toHex(tag.epc());
    }
}

TEST(Gen2Tag, PcCarriesEpcLengthAndUserMemoryIndicator) {
    EXPECT_EQ(Gen2Tag(Bytes(12, 1), {}, {}).pc(), 0x3000);
    EXPECT_EQ(Gen2Tag(Bytes(12, 1), {}, Bytes(2, 0)).pc(), 0x3400);
    EXPECT_EQ(Gen2Tag(Bytes(62, 1), {}, {}).pc(), 0xF800);
    EXPECT_EQ(Gen2Tag(Bytes(2, 1), {}, {}).pc(), 0x0800);
}

TEST(Gen2Tag, RefusesMemoryThatIsNotWholeWords) {
    EXPECT_THROW(Gen2Tag(Bytes(3, 0), {}, {}), std::invalid_argument);
    EXPECT_THROW(Gen2Tag(Bytes(64, 0), {}, {}), std::invalid_argument);
    EXPECT_THROW(Gen2Tag(Bytes(4, 0), Bytes(5, 0), {}), std::invalid_argument);
    EXPECT_THROW(Gen2Tag(Bytes(4, 0), {}, Bytes(1, 0)), std::invalid_argument);
}

TEST(Gen2Tag, TidKeepsLongerContentAndPadsShorterToTwelveWords) {
    EXPECT_EQ(Gen2Tag(Bytes(4, 0), Bytes{0xE2, 0x80}, {}).bankWords(Bank::Tid),
              (std::vector<std::uint16_t>{0xE280, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Gen2Tag(Bytes(4, 0), Bytes(40, 0xE2), {}).bankWords(Bank::Tid).size(), 20u);
}

TEST(Gen2Tag, UserBlocksLockInPairsOfWords) {
    Gen2Tag tag(Bytes(4, 0), {}, Bytes(32, 0));
    tag.permalockUserBlock(6);
    EXPECT_TRUE(tag.userBlockPermalocked(6));
    EXPECT_TRUE(tag.userBlockPermalocked(7));
    EXPECT_FALSE(tag.userBlockPermalocked(5));
    EXPECT_FALSE(tag.userBlockPermalocked(8));
}

TEST(Iso6bTag, IdOpensTheMemoryAndIsLockedFromTheStart) {
    const Iso6bTag::Id id{0xE0, 0x04, 0x01, 0x00, 0xA1, 0xB2, 0xC3, 0xD4};
    Iso6bTag tag(id);
    ASSERT_EQ(tag.memory().size(), kIso6bMaxMemory);
    EXPECT_TRUE(std::equal(id.begin(), id.end(), tag.memory().begin()));
    EXPECT_TRUE(tag.byteLocked(7));
    EXPECT_FALSE(tag.byteLocked(8));
    EXPECT_TRUE(tag.lockByte(223));
    EXPECT_TRUE(tag.byteLocked(223));
    EXPECT_FALSE(tag.lockByte(224));

    EXPECT_THROW(Iso6bTag(id, Bytes(16, 0)), std::invalid_argument);
    EXPECT_THROW(Iso6bTag(id, Bytes(id.begin(), id.begin() + 7)), std::invalid_argument);
}

TEST(Population, DemoHasDistinctEpcsAndE2ClassTids) {
    const Population demo = demoPopulation();
    ASSERT_EQ(demo.gen2.size(), 5u);
    ASSERT_EQ(demo.iso6b.size(), 2u);
    std::set<Bytes> epcs;
    std::set<std::vector<std::uint16_t>> tids;
    for (const Gen2Tag& tag : demo.gen2) {
        epcs.insert(tag.epc());
        const auto tid = tag.bankWords(Bank::Tid);
        tids.insert(tid);
        EXPECT_EQ(tid[0] >> 8, 0xE2);
        EXPECT_TRUE(tag.answers());
    }
    EXPECT_EQ(epcs.size(), 5u);
    EXPECT_EQ(tids.size(), 5u);
    EXPECT_NE(demo.iso6b[0].id(), demo.iso6b[1].id());
}

TEST(Population, RandomFieldIsDistinctAndRepeatsForItsSeed) {
    const auto tags = randomGen2Tags(2000, 42);
    ASSERT_EQ(tags.size(), 2000u);
    std::set<Bytes> epcs;
    std::set<std::vector<std::uint16_t>> tids;
    for (const Gen2Tag& tag : tags) {
        EXPECT_EQ(tag.epc().size(), 12u);
        epcs.insert(tag.epc());
        tids.insert(tag.bankWords(Bank::Tid));
    }
    EXPECT_EQ(epcs.size(), tags.size());
    EXPECT_EQ(tids.size(), tags.size());

    const auto again = randomGen2Tags(2000, 42);
    const auto other = randomGen2Tags(2000, 43);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(again[i].epc(), tags[i].epc());
        EXPECT_EQ(again[i].bankWords(Bank::Tid), tags[i].bankWords(Bank::Tid));
    }
    EXPECT_NE(other[0].epc(), tags[0].epc());
    EXPECT_TRUE(randomGen2Tags(0, 1).empty());
}

TEST(Hex, ParsesEitherCaseAndRefusesTheRest) {
    EXPECT_EQ(parseHex("00aF7e"), (Bytes{0x00, 0xAF, 0x7E}));
    EXPECT_EQ(parseHex(""), Bytes{});
    EXPECT_FALSE(parseHex("ABC"));
    EXPECT_FALSE(parseHex("0G"));
    EXPECT_FALSE(parseHex("0 1"));
    EXPECT_EQ(toHex(Bytes{0x0A, 0xFF}), "0AFF");
}

} // namespace
} // namespace vq::sim
