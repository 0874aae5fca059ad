/*
 * Tests how the raw values of a reader query become the texts, list selections and ticks shown in
 * the window, and how band and channels are packed into two frequency bytes. deriveReaderInfo
 * takes the raw values plus a context with the previously shown frequencies, the current list size
 * and the decimal separator. The context matters when the band code is undefined, because then
 * neither frequencies nor lists can come from the band. The encoding tests run the same packing in
 * the other direction.
 */
#include "config/band_plan.h"
#include "config/parameter_write.h"
#include "config/reader_info.h"
#include "protocol/reader_params.h"

#include <gtest/gtest.h>

#include <optional>

namespace vq::config {
namespace {

// Leaves the other raw fields at their defaults, so a row depends on its two bytes alone.
ReaderInfoRaw withFrequencyBytes(std::uint8_t minByte, std::uint8_t maxByte) {
    ReaderInfoRaw raw;
    raw.minFreqByte = minByte;
    raw.maxFreqByte = maxByte;
    return raw;
}

TEST(ReaderInfo, FrequencyBytesGiveBandRangeAndListItems) {
    // The low six bits of each byte are the channel. The band is the maximum byte's top two bits
    // times 4 plus the minimum byte's: 0x00 and 0x4E give 1 * 4 + 0 = 4, with channels 0 and 14.
    struct Row {
        std::uint8_t minByte, maxByte;
        int band;
        const char* minText;
        const char* maxText;
        int minItem, maxItem;
    } rows[] = {
        {0x05, 0x3E, 0, "904.6MHz", "927.4MHz", 5, 62},
        {0x80, 0x31, 2, "902.75MHz", "927.25MHz", 0, 49},
        {0x00, 0x4E, 4, "865.1MHz", "867.9MHz", 0, 14},
        {0x40, 0x13, 1, "920.125MHz", "924.875MHz", 0, 19},
        {0xC1, 0x1E, 3, "917.3MHz", "923.1MHz", 1, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << int(r.minByte) << "/" << int(r.maxByte));
        const ReaderInfoView v = deriveReaderInfo(withFrequencyBytes(r.minByte, r.maxByte), {});
        EXPECT_EQ(v.bandCode, r.band);
        EXPECT_EQ(v.minText, r.minText);
        EXPECT_EQ(v.maxText, r.maxText);
        EXPECT_EQ(v.minListIndex, r.minItem);
        EXPECT_EQ(v.maxListIndex, r.maxItem);
        EXPECT_TRUE(v.untickSameFrequency);
    }
}

TEST(ReaderInfo, UndefinedBandKeepsPreviousFrequenciesButListsFollowChannels) {
    // Code 5 = 0x40 >> 6 times 4 plus 0x40 >> 6.
    const ReaderInfoContext ctx{904.6, 927.4, 63, '.'};
    const ReaderInfoView v = deriveReaderInfo(withFrequencyBytes(0x43, 0x47), ctx);
    EXPECT_EQ(v.bandCode, std::nullopt);
    EXPECT_EQ(v.minMHz, 904.6);
    EXPECT_EQ(v.maxText, "927.4MHz");
    // The indices come straight from the channel bits, 0x43 giving 3 and 0x47 giving 7. The
    // context's list size of 63 allows both.
    EXPECT_EQ(v.minListIndex, 3);
    EXPECT_EQ(v.maxListIndex, 7);

    // Before any query the kept values are 0.
    const ReaderInfoView first = deriveReaderInfo(withFrequencyBytes(0xC0, 0xC0), {0, 0, 63, '.'});
    EXPECT_EQ(first.minText, "0MHz");
    // Both bytes name channel 0, and equal channels leave the box as it is.
    EXPECT_FALSE(first.untickSameFrequency);
}

TEST(ReaderInfo, ChannelBeyondTheListSelectsNothing) {
    // EU band holds 15 channels; 0x3F names channel 63, still computed from the formula.
    ReaderInfoView v = deriveReaderInfo(withFrequencyBytes(0x0E, 0x7F), {});
    EXPECT_EQ(v.bandCode, 4);
    EXPECT_EQ(v.minListIndex, 14);
    EXPECT_EQ(v.maxListIndex, std::nullopt);
    // Channel 63 is computed as 865.1 + 63 * 0.2 = 877.7, although no list item exists for it.
    EXPECT_EQ(v.maxText, "877.7MHz");

    // An unknown band leaves the current lists, so their size decides.
    v = deriveReaderInfo(withFrequencyBytes(0x4E, 0x4F), {0, 0, 15, '.'});
    // With 15 items index 14 is the last one, so channel 15 selects nothing.
    EXPECT_EQ(v.minListIndex, 14);
    EXPECT_EQ(v.maxListIndex, std::nullopt);
}

TEST(ReaderInfo, SameChannelNeverTicksTheSingleFrequencyBox) {
    const ReaderInfoView v = deriveReaderInfo(withFrequencyBytes(0x07, 0x07), {});
    EXPECT_EQ(v.minText, v.maxText);
    EXPECT_FALSE(v.untickSameFrequency);
}

TEST(ReaderInfo, UntouchedOutValuesShowTheZeroState) {
    // A query that fails without filling its values is shown as all zeros, which decodes to band
    // 0, channel 0.
    const ReaderInfoView v = deriveReaderInfo({}, {});
    EXPECT_EQ(v.versionText, "00.00");
    EXPECT_EQ(v.addressHex, "00");
    EXPECT_EQ(v.scanTimeText, "0*100ms");
    // The scan-time list begins at 3, so 0 has no item, whereas power 0 is the first item of its
    // own list.
    EXPECT_EQ(v.scanTimeIndex, std::nullopt);
    EXPECT_EQ(v.powerText, "0");
    EXPECT_EQ(v.powerIndex, 0);
    EXPECT_EQ(v.bandCode, 0);
    EXPECT_EQ(v.minText, "902.6MHz");
    EXPECT_EQ(v.maxText, "902.6MHz");
    EXPECT_EQ(v.minListIndex, 0);
    EXPECT_EQ(v.maxListIndex, 0);
    EXPECT_EQ(v.typeText, "");
    EXPECT_FALSE(v.protocolsTicked);
}

TEST(ReaderInfo, ScalarFields) {
    ReaderInfoRaw raw;
    raw.address = 0xAB;
    raw.versionMajor = 1;
    raw.versionMinor = 12;
    raw.power = 20;
    raw.scanTime = 30;
    raw.readerType = 8;
    ReaderInfoView v = deriveReaderInfo(raw, {});
    EXPECT_EQ(v.addressHex, "AB");
    EXPECT_EQ(v.versionText, "01.12");
    EXPECT_EQ(v.powerText, "20");
    // Powers above the list select its last item, 13, while the text keeps the real 20.
    EXPECT_EQ(v.powerIndex, 13);
    EXPECT_EQ(v.scanTimeText, "30*100ms");
    // The index is the scan time minus 3, so 30 selects item 27 and 255 selects item 252.
    EXPECT_EQ(v.scanTimeIndex, 27);
    EXPECT_EQ(v.typeText, "Quorvane");

    raw.power = 13;
    raw.scanTime = 3;
    raw.readerType = 9;
    v = deriveReaderInfo(raw, {});
    EXPECT_EQ(v.powerIndex, 13);
    EXPECT_EQ(v.scanTimeIndex, 0);
    EXPECT_EQ(v.typeText, "");

    raw.scanTime = 2;
    EXPECT_EQ(deriveReaderInfo(raw, {}).scanTimeIndex, std::nullopt);
    raw.scanTime = 255;
    EXPECT_EQ(deriveReaderInfo(raw, {}).scanTimeIndex, 252);
}

TEST(ReaderInfo, VersionPadsToTwoDigitsOnly) {
    EXPECT_EQ(versionText(3, 1), "03.01");
    EXPECT_EQ(versionText(100, 5), "100.05");
}

TEST(ReaderInfo, ProtocolBitOneTicksBothBoxes) {
    const struct {
        std::uint8_t flags;
        bool ticked;
    } rows[] = {{0x00, false}, {0x01, false}, {0x02, true}, {0x03, true}, {0xFD, false}};
    for (const auto& r : rows) {
        ReaderInfoRaw raw;
        raw.protocolFlags = r.flags;
        EXPECT_EQ(deriveReaderInfo(raw, {}).protocolsTicked, r.ticked) << int(r.flags);
    }
}

TEST(ReaderInfo, DecimalSeparatorReachesTheFields) {
    const ReaderInfoView v = deriveReaderInfo(withFrequencyBytes(0x05, 0x3E), {0, 0, 63, ','});
    EXPECT_EQ(v.minText, "904,6MHz");
}

TEST(FrequencyBytes, EncodeAndDecodeAreInverse) {
    struct Row {
        std::uint8_t band, minCh, maxCh;
        std::uint8_t minByte, maxByte;
    } rows[] = {
        {2, 4, 40, 0x84, 0x28}, // US band
        {4, 2, 9, 0x02, 0x49},  // EU band
        {3, 1, 30, 0xC1, 0x1E}, // Korean band
        {0, 0, 62, 0x00, 0x3E}, // the default set
        {1, 0, 19, 0x40, 0x13},
    };
    for (const Row& r : rows) {
        const proto::FrequencyBytes b = proto::encodeFrequency({r.band, r.minCh, r.maxCh});
        // The low byte belongs to the minimum and the high byte to the maximum; swapping them
        // would change the band as well as the range.
        EXPECT_EQ(b.low, r.minByte) << int{r.band};
        EXPECT_EQ(b.high, r.maxByte) << int{r.band};
        EXPECT_EQ(proto::decodeFrequency(b), (proto::FrequencyRange{r.band, r.minCh, r.maxCh}));
    }
}

TEST(FrequencyBytes, MissingSelectionWritesChannel63AndHighCodesDecode) {
    const ParameterSet p = parametersFromControls(0, 13, 4, -1, -1, 3, 0);
    // A missing selection is -1, whose low six bits are all ones: channel 63. Band 4 adds 0x40 to
    // the maximum byte only, hence 0x3F and 0x7F.
    EXPECT_EQ(p.minFreqByte, 0x3F);
    EXPECT_EQ(p.maxFreqByte, 0x7F);
    // The top bits are 3 in both bytes, so the band is 3 * 4 + 3 = 15, the largest code two bytes
    // can carry.
    EXPECT_EQ(proto::decodeFrequency({0xFF, 0xFF}).band, 15);
}

TEST(BandPlan, ChannelListItemsOfABand) {
    const auto eu = channelListItems(4, '.');
    // The items are accessed by position below, so a wrong size must stop the test first.
    ASSERT_EQ(eu.size(), 15u);
    // List items have a space before the unit, unlike the "865.1MHz" of the reader information
    // fields.
    EXPECT_EQ(eu.front(), "865.1 MHz");
    EXPECT_EQ(eu[1], "865.3 MHz");
    EXPECT_EQ(eu.back(), "867.9 MHz");
}

} // namespace
} // namespace vq::config
