/*
 * Checks the counting rules as plain functions on text, then the table that applies them to whole
 * reader answers. Each table test builds records with recordsOf, passes them to apply, and
 * compares the rows reported as new or updated with what row and find return afterwards. Row
 * numbers start at 0 in order of first sighting and stay put until clear, so later steps in a test
 * depend on the earlier ones.
 */
#include "inventory/read_rules.h"
#include "inventory/tag_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vq::inventory {
namespace {

using TagRecord = proto::InventoryRecord;

// Derives the length text from the EPC itself, two hex digits to a byte: "E200" has 4 digits, so
// its length is "02".
std::vector<TagRecord> recordsOf(std::initializer_list<const char*> epcs) {
    std::vector<TagRecord> out;
    for (const char* e : epcs) {
        const std::string epc = e;
        // Two hex digits and the terminator, enough for EPCs of up to 255 bytes.
        char len[3];
        std::snprintf(len, sizeof len, "%02X", static_cast<unsigned>(epc.size() / 2));
        out.push_back({epc, len});
    }
    return out;
}

using Rows = std::vector<std::size_t>;

// Counts run from 1 to 99999 and then start at 1 again; a text that is empty or no number also
// gives 1.
TEST(ReadRules, NextReadCount) {
    const struct {
        const char* current;
        const char* next;
    } rows[] = {{"", "1"}, {"1", "2"}, {"9", "10"}, {"99998", "99999"}, {"99999", "1"}, {"x", "1"}};
    for (const auto& r : rows) {
        EXPECT_EQ(nextReadCount(r.current), r.next) << r.current;
    }
}

TEST(ReadRules, SightingOfAnotherTextRestartsTheCount) {
    EXPECT_EQ(countAfterSighting("ABCD", "7", "ABCD"), "8");
    EXPECT_EQ(countAfterSighting("ABCD", "7", "ABCE"), "1");
    EXPECT_EQ(countAfterSighting("", "", "ABCD"), "1");      // a fresh row
    EXPECT_EQ(countAfterSighting("abcd", "7", "ABCD"), "1"); // the comparison is exact
}

// The interval follows the item's label but never drops below 100 ms: item 5 is labelled 90 and
// gives 100, item 7 is labelled 110 and gives 110. Index -1, no selection, gives 100 too.
TEST(ReadRules, IntervalOfTheListItems) {
    const struct {
        int index, ms;
    } rows[] = {{-1, 100}, {0, 100}, {1, 100}, {5, 100}, {6, 100}, {7, 110}, {26, 300}};
    for (const auto& r : rows) {
        EXPECT_EQ(inventoryIntervalMs(r.index), r.ms) << r.index;
    }
    // The labels of the list: 40 ms to 300 ms in steps of 10.
    EXPECT_EQ(intervalItemMs(0), 40);
    EXPECT_EQ(intervalItemMs(kIntervalItems - 1), 300);
}

TEST(TagTable, NewTagsAppendAndKnownOnesCount) {
    TagTable table;
    ApplyResult r = table.apply(recordsOf({"E200", "E2", "E20000"}));
    // Prefixes of one another are separate tags.
    EXPECT_EQ(r.newRows, (Rows{0, 1, 2}));
    EXPECT_TRUE(r.updatedRows.empty());
    EXPECT_EQ(r.lastRow, 2u);
    EXPECT_EQ(table.row(1).epc, "E2");
    EXPECT_EQ(table.row(1).lengthHex, "01");
    EXPECT_EQ(table.row(1).count, "1");

    r = table.apply(recordsOf({"E20000", "3000", "E200"}));
    EXPECT_EQ(r.newRows, (Rows{3}));
    // Updated rows come in the order of the answer, not sorted: E20000 is row 2 and was read
    // before E200 in row 0.
    EXPECT_EQ(r.updatedRows, (Rows{2, 0}));
    EXPECT_EQ(r.lastRow, 0u);
    EXPECT_EQ(table.row(0).count, "2");
    EXPECT_EQ(table.row(2).count, "2");
    EXPECT_EQ(table.row(3).count, "1");
    EXPECT_EQ(table.find("3000"), 3u);
    EXPECT_EQ(table.find("30"), std::nullopt);
}

TEST(TagTable, SameTagTwiceInOneAnswerCountsTwiceAndIsReportedOnce) {
    TagTable table;
    ApplyResult r = table.apply(recordsOf({"AA", "AA"}));
    EXPECT_EQ(r.newRows, (Rows{0}));
    EXPECT_TRUE(r.updatedRows.empty()); // a new row's final count comes with it
    EXPECT_EQ(table.row(0).count, "2");

    r = table.apply(recordsOf({"AA", "BB", "AA"}));
    EXPECT_EQ(r.updatedRows, (Rows{0}));
    // The last record is the second AA, so lastRow goes back to row 0 although BB was added as row
    // 1 in between.
    EXPECT_EQ(r.lastRow, 0u);
    EXPECT_EQ(table.row(0).count, "4");
}

TEST(TagTable, CountWrapsAfter99999) {
    TagTable table;
    // One answer with 99999 copies brings the count to its top value without 99999 calls.
    std::vector<TagRecord> many(99999, recordsOf({"0102"})[0]);
    table.apply(many);
    EXPECT_EQ(table.row(0).count, "99999");
    table.apply(recordsOf({"0102"}));
    EXPECT_EQ(table.row(0).count, "1");
    table.apply(recordsOf({"0102"}));
    EXPECT_EQ(table.row(0).count, "2");
}

TEST(TagTable, EmptyAnswerChangesNothingAndClearRestartsNumbering) {
    TagTable table;
    table.apply(recordsOf({"11", "22"}));
    const ApplyResult none = table.apply({});
    EXPECT_TRUE(none.newRows.empty());
    EXPECT_TRUE(none.updatedRows.empty());
    EXPECT_EQ(none.lastRow, std::nullopt);
    EXPECT_EQ(table.size(), 2u);

    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("11"), std::nullopt);
    const ApplyResult r = table.apply(recordsOf({"22"}));
    EXPECT_EQ(r.newRows, (Rows{0}));
    EXPECT_EQ(table.row(0).count, "1");
}

TEST(TagTable, IndexKeepsFindingEveryRowAsItGrows) {
    TagTable table;
    std::vector<TagRecord> all;
    for (int i = 0; i < 5000; ++i) {
        // 8 fixed digits, 16 from the number and the terminator. The 24 digits are 12 bytes, hence
        // the length "0C".
        char epc[25];
        std::snprintf(epc, sizeof epc, "E2801160%016X", static_cast<unsigned>(i * 7919));
        all.push_back({epc, "0C"});
    }
    const ApplyResult first = table.apply(all);
    ASSERT_EQ(first.newRows.size(), all.size());
    const ApplyResult again = table.apply(all);
    EXPECT_TRUE(again.newRows.empty());
    ASSERT_EQ(again.updatedRows.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(again.updatedRows[i], i);
        // Looks up each row after 5000 insertions, so an index that lost entries while growing
        // would show here.
        ASSERT_EQ(table.find(all[i].epcHex), i);
    }
    const TagRow last = table.row(4999);
    EXPECT_EQ(last.epc, all[4999].epcHex);
    EXPECT_EQ(last.lengthHex, "0C");
    EXPECT_EQ(last.count, "2");
    EXPECT_THROW(table.row(5000), std::out_of_range);
}

// An empty EPC matches only another empty one: it is counted twice in row 0, while "00" is one
// byte long and gets row 1.
TEST(TagTable, ZeroLengthEpcIsATagOfItsOwn) {
    TagTable table;
    table.apply(recordsOf({"", "00", ""}));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.row(0).lengthHex, "00");
    EXPECT_EQ(table.row(0).count, "2");
    EXPECT_EQ(table.row(1).lengthHex, "01");
}

} // namespace
} // namespace vq::inventory
