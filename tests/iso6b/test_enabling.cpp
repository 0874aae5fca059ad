#include "iso6b/enabling.h"

#include <gtest/gtest.h>

namespace vq::iso6b {
namespace {

// Every combination of P, Q, R, W, C, I against the rule written out per control.
TEST(PageEnabling, TableOverAllConditions) {
    for (unsigned bits = 0; bits < 64; ++bits) {
        const bool P = bits & 1, Q = bits & 2, R = bits & 4, W = bits & 8, C = bits & 16,
                   I = bits & 32;
        const PageEnabling e = pageEnabling({P, Q, R, W, C, I, !C});
        SCOPED_TRACE(testing::Message()
                     << "P" << P << " Q" << Q << " R" << R << " W" << W << " C" << C << " I" << I);
        EXPECT_EQ(e.queryButton, P && !R && !W);
        EXPECT_EQ(e.intervalList, P && !Q && !R && !W);
        EXPECT_EQ(e.conditionGroup, P && !Q && C && !R && !W);
        EXPECT_EQ(e.byteGroup, P && !Q && I);
        EXPECT_EQ(e.readButton, P && !Q && I && !W);
        EXPECT_EQ(e.writeButton, P && !Q && I && !R);
        EXPECT_EQ(e.byteFields, P && !Q && I && !R && !W);
    }
}

TEST(PageEnabling, Examples) {
    // A port open, nothing running, no ID yet: query and interval only.
    PageEnabling e = pageEnabling({true, false, false, false, false, false, true});
    EXPECT_TRUE(e.queryButton);
    EXPECT_TRUE(e.intervalList);
    EXPECT_FALSE(e.conditionGroup);
    EXPECT_FALSE(e.byteGroup);
    // Reading: the query and the other loop are locked, the read toggle stays usable.
    e = pageEnabling({true, false, true, false, false, true, true});
    EXPECT_FALSE(e.queryButton);
    EXPECT_TRUE(e.readButton);
    EXPECT_FALSE(e.writeButton);
    EXPECT_FALSE(e.byteFields);
    EXPECT_TRUE(e.byteGroup);
    // No port: everything off.
    e = pageEnabling({false, false, false, false, true, true, false});
    EXPECT_FALSE(e.queryButton || e.intervalList || e.conditionGroup || e.byteGroup ||
                 e.readButton || e.writeButton || e.byteFields);
}

TEST(PageEnabling, CaptionFollowsTheMode) {
    EXPECT_EQ(pageEnabling({.byOne = true}).queryCaption, "Query by one");
    EXPECT_EQ(pageEnabling({.byOne = false}).queryCaption, "Query by Condition");
}

} // namespace
} // namespace vq::iso6b
