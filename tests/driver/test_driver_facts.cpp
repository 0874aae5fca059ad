// The tables and rules the library exports for callers without the protocol's headers: each
// must give what the driver checks and the window writes, not a copy that may drift.
#include "config/parameter_write.h"
#include "driver/vq_uhf_ext.h"
#include "protocol/reader_params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// VqUhf_Band looks a code up in the band table and hands the row back through pointers, with 0 for
// a code it knows and 0xFF for one it does not.
TEST(DriverFacts, BandsByCode) {
    const char* name = nullptr;
    std::int32_t base = 0, step = 0, channels = 0;
    ASSERT_EQ(VqUhf_Band(2, &name, &base, &step, &channels), 0);
    EXPECT_STREQ(name, "US");
    EXPECT_EQ(base, 902750);
    EXPECT_EQ(step, 500);
    EXPECT_EQ(channels, 50);
    // Null for base and step is allowed, so a caller can ask for just the values it wants.
    ASSERT_EQ(VqUhf_Band(4, &name, nullptr, nullptr, &channels), 0);
    EXPECT_STREQ(name, "EU");
    EXPECT_EQ(channels, 15);
    // 256 + 2 has 2 as its low byte: a code narrowed to a byte before the check would wrongly find
    // band 2.
    for (const std::int32_t outside : {-1, 5, 15, 256 + 2}) {
        EXPECT_EQ(VqUhf_Band(outside, &name, &base, &step, &channels), 0xFF) << outside;
    }
}

TEST(DriverFacts, FrequencyBytesBothWays) {
    // Each byte keeps a channel in its low six bits and half of the band code in its top two, the
    // upper half in maxByte. Band 4 is binary 01 00, so channel 9 becomes 0x40 + 9 = 0x49 and
    // channel 2 stays 0x02. Band 2 is 00 10, which puts 0x80 on the low channel instead.
    const struct {
        std::int32_t band, low, high;
        std::uint8_t maxByte, minByte;
    } rows[] = {{2, 4, 40, 0x28, 0x84},
                {4, 2, 9, 0x49, 0x02},
                {3, 1, 30, 0x1E, 0xC1},
                {0, 0, 62, 0x3E, 0x00}};
    for (const auto& row : rows) {
        std::uint8_t maxByte = 0, minByte = 0;
        ASSERT_EQ(VqUhf_FrequencyBytes(row.band, row.low, row.high, &maxByte, &minByte), 0);
        EXPECT_EQ(maxByte, row.maxByte) << row.band;
        EXPECT_EQ(minByte, row.minByte) << row.band;
        // None of the rows holds -1, so an output left unwritten fails the comparison.
        std::int32_t band = -1, low = -1, high = -1;
        ASSERT_EQ(VqUhf_FrequencyRange(maxByte, minByte, &band, &low, &high), 0);
        EXPECT_EQ(band, row.band);
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(high, row.high);
    }
    // What a reader refuses is refused here, and leaves the caller's bytes alone.
    const struct {
        // In order: a band past the table, channel 50 where band 2 ends at 49, low above high, a
        // negative band, 257 which would pass as 1 if cut to a byte, and channel 15 where band 4
        // ends at 14.
        std::int32_t band, low, high;
    } refused[] = {{5, 0, 1}, {2, 0, 50}, {2, 9, 8}, {-1, 0, 1}, {2, 0, 256 + 1}, {4, 15, 15}};
    for (const auto& row : refused) {
        std::uint8_t maxByte = 0xAA, minByte = 0xAA;
        EXPECT_EQ(VqUhf_FrequencyBytes(row.band, row.low, row.high, &maxByte, &minByte), 0xFF)
            << row.band << " " << row.low << "-" << row.high;
        EXPECT_EQ(maxByte, 0xAA);
        EXPECT_EQ(minByte, 0xAA);
    }
    // A reader may report a band code the table lacks: all four bits come back.
    std::int32_t band = -1, low = -1, high = -1;
    // The top bits are 3 in both bytes, so the band is 3 * 4 + 3 = 15, and the low six bits give
    // channels 63 and 0.
    VqUhf_FrequencyRange(0xFF, 0xC0, &band, &low, &high);
    EXPECT_EQ(band, 15);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 63);
}

TEST(DriverFacts, Iso6bConditionMasks) {
    // The mask has one bit for each byte compared, from the top bit down: 2 bytes give 1100 0000.
    // A count outside 1 to 8 gives 0.
    const std::pair<std::int32_t, std::int32_t> rows[] = {
        {1, 0x80}, {2, 0xC0}, {7, 0xFE}, {8, 0xFF}, {0, 0}, {9, 0}, {-1, 0}};
    for (const auto& [bytes, mask] : rows) {
        EXPECT_EQ(VqUhf_Iso6bConditionMask(bytes), mask) << bytes;
    }
}

TEST(DriverFacts, BaudRatesAreTheCodesTheDriverOpensWith) {
    std::int32_t code = 0, bps = 0;
    std::int32_t count = 0;
    // The first argument is a position in the table, not a code. Callers list the rates by
    // counting up until the call stops returning 0.
    for (; VqUhf_BaudRate(count, &code, &bps) == 0; ++count) {
        EXPECT_EQ(vq::proto::baudRateOfCode(static_cast<std::uint8_t>(code)), bps) << count;
    }
    // Without this count an empty table would pass, since the loop would never run its check.
    EXPECT_EQ(count, 5);
    // Position and code part ways here: position 3 holds code 5.
    ASSERT_EQ(VqUhf_BaudRate(3, &code, &bps), 0);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(bps, 57600);
    EXPECT_EQ(VqUhf_BaudRate(-1, &code, &bps), 0xFF);
}

// The ends of each exported range are what the checks before a write take, one past refused.
TEST(DriverFacts, ParameterRangesAreTheRangesChecked) {
    using Check = std::optional<std::string> (*)(std::uint8_t);
    // A check returns a text when it objects and an empty optional when the value is fine, so
    // EXPECT_FALSE below means accepted.
    const struct {
        std::int32_t parameter;
        Check check;
    } rows[] = {{VQ_UHF_PARAM_ADDRESS, vq::proto::addressProblem},
                {VQ_UHF_PARAM_POWER, vq::proto::powerProblem},
                {VQ_UHF_PARAM_SCAN_TIME, vq::proto::scanTimeProblem}};
    for (const auto& row : rows) {
        std::int32_t min = -1, max = -1;
        ASSERT_EQ(VqUhf_ParameterRange(row.parameter, &min, &max), 0) << row.parameter;
        // These bounds must hold before the casts below, or a value outside a byte would wrap and
        // test some other number.
        ASSERT_LE(0, min);
        ASSERT_LE(min, max);
        ASSERT_LE(max, 255);
        EXPECT_FALSE(row.check(static_cast<std::uint8_t>(min))) << row.parameter;
        EXPECT_FALSE(row.check(static_cast<std::uint8_t>(max))) << row.parameter;
        // A range that starts at 0 has no byte below it; min - 1 would wrap to 255.
        if (min > 0) {
            EXPECT_TRUE(row.check(static_cast<std::uint8_t>(min - 1))) << row.parameter;
        }
        // Likewise 255 + 1 would wrap to 0, which may well be a valid value.
        if (max < 255) {
            EXPECT_TRUE(row.check(static_cast<std::uint8_t>(max + 1))) << row.parameter;
        }
    }
    std::int32_t min = 0, max = 0;
    EXPECT_EQ(VqUhf_ParameterRange(3, &min, &max), 0xFF);
}

TEST(DriverFacts, DefaultParametersAreWhatTheWindowWrites) {
    // Power, high and scan start at 0, unlike the figures asserted at the end, so an output that
    // is never written shows.
    std::uint8_t address = 0xAA, power = 0, high = 0, low = 0xAA, baud = 0, scan = 0;
    ASSERT_EQ(VqUhf_DefaultParameters(&address, &power, &high, &low, &baud, &scan), 0);
    const vq::config::ParameterSet window = vq::config::defaultParameters();
    EXPECT_EQ(address, window.address);
    EXPECT_EQ(power, window.power);
    EXPECT_EQ(high, window.maxFreqByte);
    EXPECT_EQ(low, window.minFreqByte);
    EXPECT_EQ(baud, window.baudCode);
    EXPECT_EQ(scan, window.scanTime);
    // The window's own figures, so that a change to both at once still shows.
    EXPECT_EQ(high, 0x3E);
    EXPECT_EQ(power, 13);
    EXPECT_EQ(scan, 30);
}

TEST(DriverFacts, InventoryListStates) {
    // The same result can mean different things for the two tag families: 0x01 gives state 1
    // without iso6b and 0 with it, and 0x15 does the reverse. 0xFB gives 1 for both.
    const struct {
        std::int32_t result, iso6b, state;
    } rows[] = {
        {0x01, 0, 1}, {0xFB, 0, 1}, {0x02, 0, 2}, {0x03, 0, 2}, {0x04, 0, 2}, {0x00, 0, 0},
        {0x30, 0, 0}, {0x31, 0, 0}, {0x15, 0, 0}, {0x15, 1, 1}, {0xFB, 1, 1}, {0x16, 1, 2},
        {0x17, 1, 2}, {0x18, 1, 2}, {0x01, 1, 0}, {0x37, 1, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(VqUhf_InventoryListState(row.result, row.iso6b), row.state)
            << std::hex << row.result << " iso6b " << row.iso6b;
    }
}

TEST(DriverFacts, CodesByNameAndTheirTexts) {
    EXPECT_EQ(VqUhf_ResultCode("NoTag"), 0xFB);
    EXPECT_EQ(VqUhf_ResultCode("SaveFailed"), 0x13);
    EXPECT_EQ(VqUhf_ResultCode("LockedBytes"), 0x10);
    EXPECT_EQ(VqUhf_ResultCode("no tag"), -1); // the meaning is no name
    EXPECT_EQ(VqUhf_ResultCode(""), -1);
    EXPECT_EQ(VqUhf_ResultCode(nullptr), -1);

    EXPECT_STREQ(VqUhf_ResultText(0xFB), "No Tag Operable");
    // 0x1FB has 0xFB as its low byte and gets the same text.
    EXPECT_STREQ(VqUhf_ResultText(0x1FB), "No Tag Operable");
    // An unknown code gives an empty string and not null, so the result can be printed without a
    // check.
    EXPECT_STREQ(VqUhf_ResultText(0x07), "");
    EXPECT_STREQ(VqUhf_TagErrorText(0x04), "Memory Locked and unwritable");
    EXPECT_STREQ(VqUhf_TagErrorText(-1), "");

    EXPECT_EQ(VqUhf_ParameterInForce(0x00), 1);
    // 0x13 counts as in force although saving failed, because the reader works with the new value
    // until power-off.
    EXPECT_EQ(VqUhf_ParameterInForce(0x13), 1);
    EXPECT_EQ(VqUhf_ParameterInForce(0xFF), 0);
    EXPECT_EQ(VqUhf_ParameterInForce(0x30), 0);
}

} // namespace
