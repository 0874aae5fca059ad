#include "config/band_plan.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vq::config {
namespace {

struct BandRow {
    int code;
    const char* caption;
    int channels;
    const char* first;
    const char* last;
};

TEST(BandPlan, TableGivesCaptionCountAndRangeOfEveryBand) {
    const BandRow rows[] = {
        {0, "User band", 63, "902.6 MHz", "927.4 MHz"},
        {1, "Chinese band2", 20, "920.125 MHz", "924.875 MHz"},
        {2, "US band", 50, "902.75 MHz", "927.25 MHz"},
        {3, "Korean band", 32, "917.1 MHz", "923.3 MHz"},
        {4, "EU band", 15, "865.1 MHz", "867.9 MHz"},
    };
    for (const BandRow& r : rows) {
        SCOPED_TRACE(r.code);
        const Band& b = band(r.code);
        EXPECT_STREQ(b.caption, r.caption);
        EXPECT_EQ(b.channels, r.channels);
        EXPECT_EQ(listItemText(r.code, 0, '.'), r.first);
        EXPECT_EQ(listItemText(r.code, r.channels - 1, '.'), r.last);
    }
}

TEST(BandPlan, UndefinedCodesAreRefused) {
    for (int code : {-1, 5, 15}) {
        EXPECT_FALSE(isBandCode(code));
        EXPECT_THROW(band(code), std::out_of_range);
    }
}

// A band is named by the table's name in any case, blanks ignored, or by its code.
TEST(BandPlan, BandsByNameOrCode) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"User", 0},     {"chinese 2", 1},
        {"CHINESE2", 1}, {"us", 2},
        {"Korean", 3},   {"eu", 4},
        {"4", 4},        {"0", 0},
        {"5", {}},       {"04", {}},
        {"", {}},        {" ", {}},
        {"USA", {}},     {"Chinese band2", {}},
    };
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(bandCodeOfName(text), code) << text;
    }
    EXPECT_EQ(bandNameList(), "User, Chinese 2, US, Korean or EU");
}

TEST(BandPlan, ListItemsDropTrailingZerosAndWholeNumbersHaveNoPoint) {
    struct Row {
        int code;
        int channel;
        const char* text;
    } rows[] = {
        {0, 0, "902.6 MHz"},   {0, 1, "903 MHz"},    {0, 2, "903.4 MHz"},
        {1, 1, "920.375 MHz"}, {2, 1, "903.25 MHz"}, {3, 5, "918.1 MHz"},
        {4, 7, "866.5 MHz"},   {0, 62, "927.4 MHz"}, {1, 19, "924.875 MHz"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(listItemText(r.code, r.channel, '.'), r.text) << r.code << "/" << r.channel;
    }
}

TEST(BandPlan, ChannelFrequencyIsTheDoubleNearestTheNominalValue) {
    // A sum done in double lands one bit off for e.g. 903.8; the extended sum must not, so that
    // a frequency computed here equals the same number parsed from its list item.
    EXPECT_EQ(channelMHz(0, 3), 903.8);
    for (int code = 0; code < kBandCount; ++code) {
        for (int ch = 0; ch < band(code).channels; ++ch) {
            EXPECT_EQ(std::stod(listItemText(code, ch, '.')), channelMHz(code, ch))
                << code << "/" << ch;
        }
    }
    EXPECT_THROW(channelMHz(kBandCount, 0), std::out_of_range);
    EXPECT_THROW(channelMHz(-1, 0), std::out_of_range);
}

TEST(BandPlan, SeparatorAndSuffixes) {
    EXPECT_EQ(infoText(902.6, '.'), "902.6MHz");
    EXPECT_EQ(infoText(903.0, ','), "903MHz");
    EXPECT_EQ(infoText(0.0, '.'), "0MHz");
    EXPECT_EQ(listItemText(1, 0, ','), "920,125 MHz");
}

TEST(BandPlan, ChannelsBeyondTheListStillFollowTheFormula) {
    // The reader may report a six-bit channel past the band's last one.
    EXPECT_EQ(infoText(channelMHz(4, 63), '.'), "877.7MHz");
}

} // namespace
} // namespace vq::config
