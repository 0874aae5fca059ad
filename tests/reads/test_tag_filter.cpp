#include "reads/read_stream.h"
#include "reads/tag_filter.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace testing;

// urn:epc:tag:sgtin-96:3.0614141.812345.6789 and the same item, serial 1; another company; a
// factory EPC of no GS1 scheme.
constexpr const char* kItem6789 = "3074257BF7194E4000001A85";
constexpr const char* kItem1 = "3074257BF7194E4000000001";
constexpr const char* kOtherCompany = "30740000F7194E4000000001";
constexpr const char* kFactory = "E2806894000000000000ABCD";

gs1::EpcPattern pattern(const char* uri) {
    auto parsed = gs1::EpcPattern::parse(uri);
    EXPECT_TRUE(parsed.pattern) << parsed.error;
    return *parsed.pattern;
}

TEST(TagFilter, PrefixesAndPatternsAnyOfThemExclusionsWin) {
    struct Case {
        std::vector<const char*> include, exclude, match;
        std::vector<const char*> passing;
    };
    const Case cases[] = {
        {{}, {}, {}, {kItem6789, kItem1, kOtherCompany, kFactory}},
        {{"e28"}, {}, {}, {kFactory}},
        {{"3074257", "E2"}, {}, {}, {kItem6789, kItem1, kFactory}},
        {{}, {"E2"}, {}, {kItem6789, kItem1, kOtherCompany}},
        {{}, {}, {"urn:epc:pat:sgtin-96:3.0614141.*.*"}, {kItem6789, kItem1}},
        {{}, {}, {"urn:epc:pat:sgtin-96:*.0614141.812345.[2-9999]"}, {kItem6789}},
        // A prefix or a pattern: either lets a tag in; an exclusion keeps it out all the same.
        {{"E2"}, {}, {"urn:epc:pat:sgtin-96:3.0614141.812345.1"}, {kItem1, kFactory}},
        {{}, {"3074257BF7194E4000000"}, {"urn:epc:pat:sgtin-96:3.0614141.*.*"}, {kItem6789}},
    };
    for (const Case& c : cases) {
        TagFilter filter;
        for (const char* p : c.include) {
            filter.include(p);
        }
        for (const char* p : c.exclude) {
            filter.exclude(p);
        }
        for (const char* m : c.match) {
            filter.match(pattern(m));
        }
        std::vector<const char*> passing;
        for (const char* epc : {kItem6789, kItem1, kOtherCompany, kFactory}) {
            if (filter.passes(epc)) {
                passing.push_back(epc);
            }
        }
        EXPECT_EQ(passing, c.passing) << (c.include.empty() ? "" : c.include[0]);
    }
}

TEST(TagFilter, APrefixIsHexDigitsOnly) {
    EXPECT_FALSE(TagFilter::prefixProblem("30aF1"));
    EXPECT_EQ(TagFilter::prefixProblem(""), "an EPC prefix needs at least one hex digit");
    EXPECT_EQ(TagFilter::prefixProblem("30G1"), "'G' at 3 is not a hex digit (0-9, A-F)");
}

TEST(TagFilter, TheStreamDropsRefusedReadsBeforeSinksAndCounters) {
    FakeClock clock;
    ReadStream stream(3, clock.function());
    TagFilter filter;
    filter.exclude("E2");
    stream.setFilter(filter);
    const Answer a = inventoryAnswer({kFactory, kItem1, kFactory, kItem6789});
    const Round r = stream.addRound(a.answer);
    ASSERT_EQ(r.reads.size(), 2u);
    EXPECT_EQ(r.reads[0].epc, kItem1);
    EXPECT_EQ(r.reads[0].index, 2); // its place in the reader's answer
    EXPECT_EQ(r.reads[1].index, 4);
    EXPECT_EQ(r.reportedTags, 2);
    const Snapshot s = stream.snapshot();
    EXPECT_EQ(s.reads, 2u);
    EXPECT_EQ(s.distinctTags, 2u);
}

} // namespace
} // namespace vq::reads
