#include "protocol/messages.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace vq::proto {
namespace {

std::vector<std::string> epcs(const std::vector<InventoryRecord>& records) {
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const InventoryRecord& r : records) {
        out.push_back(r.epcHex);
    }
    return out;
}

using Bytes = std::vector<std::uint8_t>;

TEST(InventoryRecords, OnlyInventoryEndingsCarryRecords) {
    const Bytes answer{0x02, 0xAB, 0xCD};
    const struct {
        int result;
        bool parsed;
    } rows[] = {{0x00, false}, {0x01, true},  {0x02, true}, {0x03, true},
                {0x04, true},  {0x05, false}, {0xFB, true}, {0xFA, false},
                {0x30, false}, {0xEE, false}, {-1, false},  {0x1FB, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(inventoryResultCarriesRecords(r.result), r.parsed) << r.result;
        EXPECT_EQ(inventoryRecords(r.result, answer, 3, 1).size(), r.parsed ? 1u : 0u) << r.result;
    }
}

TEST(InventoryRecords, RecordsBackToBackWithLengthAndUpperCaseHex) {
    const Bytes answer{0x02, 0xAB, 0xcd, 0x03, 0x00, 0x0f, 0xF0, 0x00, 0x01, 0x7E};
    const auto records = inventoryRecords(0x01, answer, 10, 4);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].epcHex, "ABCD");
    EXPECT_EQ(records[0].lengthHex, "02");
    EXPECT_EQ(records[1].epcHex, "000FF0");
    EXPECT_EQ(records[1].lengthHex, "03");
    EXPECT_EQ(records[2].epcHex, ""); // a zero-length EPC is a record of one byte
    EXPECT_EQ(records[2].lengthHex, "00");
    EXPECT_EQ(records[3].epcHex, "7E");
}

TEST(InventoryRecords, RecordPastTheTotalLengthEndsTheAnswer) {
    // Second record claims 5 bytes but only 2 remain; the third is never reached.
    const Bytes answer{0x01, 0x11, 0x05, 0x22, 0x33, 0x01, 0x44};
    EXPECT_EQ(epcs(inventoryRecords(0xFB, answer, 5, 3)), (std::vector<std::string>{"11"}));
    // Bytes beyond the total length are not used even though the buffer holds them.
    EXPECT_EQ(epcs(inventoryRecords(0xFB, Bytes{0x02, 0x11, 0x22}, 2, 1)).size(), 0u);
}

TEST(InventoryRecords, TagCountLimitsTheRecords) {
    const Bytes answer{0x01, 0x11, 0x01, 0x22, 0x01, 0x33};
    const struct {
        int count;
        std::size_t records;
    } rows[] = {{0, 0}, {-5, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {INT_MAX, 3}};
    for (const auto& r : rows) {
        EXPECT_EQ(inventoryRecords(0x01, answer, 6, r.count).size(), r.records) << r.count;
    }
}

TEST(InventoryRecords, TotalLengthBeyondTheBufferIsClamped) {
    // A driver reporting more than it filled must not make the parser read past the buffer.
    const Bytes answer{0x01, 0x11, 0x04, 0x22};
    EXPECT_EQ(epcs(inventoryRecords(0x01, answer, 5001, 2)), (std::vector<std::string>{"11"}));
    EXPECT_TRUE(inventoryRecords(0x01, answer, -1, 2).empty());

    // Never more than the list's 5001 bytes, whatever the span offers.
    Bytes big(6000, 0x00); // 6000 zero-length records
    EXPECT_EQ(inventoryRecords(0x01, big, 6000, 6000).size(), kInventoryListSize);
}

TEST(InventoryRecords, LongestEpcFitsExactly) {
    Bytes answer{0xFF};
    answer.resize(256, 0xA5);
    const auto records = inventoryRecords(0x03, answer, 256, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].lengthHex, "FF");
    EXPECT_EQ(records[0].epcHex.size(), 510u);
    EXPECT_TRUE(inventoryRecords(0x03, answer, 255, 1).empty());
}

} // namespace
} // namespace vq::proto
