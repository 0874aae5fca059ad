/*
 * Checks how the lowest and highest frequency lists are reconciled after one of them changes, and
 * which index the highest list takes when the single-frequency box is clicked. Each row hands
 * selectFrequency a tag and two list indices, then compares the corrected pair and the message
 * flag.
 */
#include "config/frequency_selection.h"

#include <gtest/gtest.h>

namespace vq::config {
namespace {

TEST(FrequencySelection, RuleOverAllCases) {
    struct Row {
        const char* what;
        bool same;
        // Tag 0 means the lowest list was just changed, 1 the highest. The changed list gives way:
        // 10 over 5 with tag 0 becomes 5 and 5, with a message.
        int tag, minIndex, maxIndex;
        int wantMin, wantMax;
        bool message;
    } rows[] = {
        {"picked 10 in the lowest list above 5", false, 0, 10, 5, 5, 5, true},
        {"picked 2 in the highest list below 3", false, 1, 3, 2, 3, 3, true},
        {"same channel in both lists", false, 0, 7, 7, 7, 7, false},
        {"ordered pair from the highest list", false, 1, 3, 8, 3, 8, false},
        {"ordered pair from the lowest list", false, 0, 0, 62, 0, 62, false},
        {"single frequency, lowest changed", true, 0, 9, 2, 9, 9, false},
        {"single frequency, highest changed", true, 1, 9, 2, 2, 2, false},
        {"single frequency, unknown tag acts as lowest", true, 7, 4, 6, 4, 4, false},
        {"unknown tag corrects the highest list", false, 7, 6, 4, 6, 6, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const FrequencySelection s = selectFrequency(r.same, r.tag, r.minIndex, r.maxIndex);
        EXPECT_EQ(s.minIndex, r.wantMin);
        EXPECT_EQ(s.maxIndex, r.wantMax);
        EXPECT_EQ(s.showMessage, r.message);
    }
}

TEST(FrequencySelection, TickingSingleFrequencyMovesTheHighestList) {
    EXPECT_EQ(maxIndexAfterSameFrequencyClick(true, 4, 20), 4);
    EXPECT_EQ(maxIndexAfterSameFrequencyClick(false, 4, 20), 20);
}

} // namespace
} // namespace vq::config
