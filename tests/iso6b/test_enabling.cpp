#include "iso6b/enabling.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::iso6b {
namespace {

struct Enabled {
    bool query, interval, condition, byteGroup, read, write, byteFields;
};

Enabled enabledOf(const PageEnabling& e) {
    return {e.queryButton, e.intervalList, e.conditionGroup, e.byteGroup,
            e.readButton,  e.writeButton,  e.byteFields};
}

std::string text(const Enabled& e) {
    std::string s;
    for (const bool on :
         {e.query, e.interval, e.condition, e.byteGroup, e.read, e.write, e.byteFields}) {
        s += on ? '1' : '0';
    }
    return s;
}

// Situations an operator meets on the page; columns: query, interval, condition group, byte
// group, read, write, byte fields.
TEST(PageEnabling, Situations) {
    const struct {
        const char* situation;
        PageConditions in;
        const char* enabled;
    } rows[] = {
        {"no port, everything else set", {false, false, false, false, true, true}, "0000000"},
        {"port open, idle, no ID", {true, false, false, false, false, false}, "1100000"},
        {"idle by condition, no ID", {true, false, false, false, true, false}, "1110000"},
        {"idle with an ID", {true, false, false, false, false, true}, "1101111"},
        {"idle by condition with an ID", {true, false, false, false, true, true}, "1111111"},
        {"querying by condition with an ID", {true, true, false, false, true, true}, "1000000"},
        {"reading", {true, false, true, false, true, true}, "0001100"},
        {"writing", {true, false, false, true, true, true}, "0001010"},
        {"reading and writing", {true, false, true, true, false, true}, "0001000"},
        {"reading while the ID went", {true, false, true, false, false, false}, "0000000"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(text(enabledOf(pageEnabling(r.in))), r.enabled) << r.situation;
    }
}

// Over every combination: a running loop keeps its own toggle so it can be stopped, and locks
// out what would talk to the reader beside it.
TEST(PageEnabling, RunningLoopsKeepTheirToggleAndLockTheRest) {
    for (unsigned bits = 0; bits < 64; ++bits) {
        const PageConditions c{bool(bits & 1), bool(bits & 2),  bool(bits & 4),
                               bool(bits & 8), bool(bits & 16), bool(bits & 32)};
        const PageEnabling e = pageEnabling(c);
        SCOPED_TRACE(bits);
        if (!c.portReady) {
            EXPECT_EQ(text(enabledOf(e)), "0000000");
            continue;
        }
        if (c.querying) {
            EXPECT_EQ(e.queryButton, !c.reading && !c.writing);
            EXPECT_FALSE(e.intervalList || e.conditionGroup || e.byteGroup || e.readButton ||
                         e.writeButton || e.byteFields);
        }
        if (c.reading || c.writing) {
            EXPECT_FALSE(e.queryButton || e.intervalList || e.conditionGroup || e.byteFields);
        }
        if (!c.querying && c.idChosen) {
            EXPECT_EQ(e.readButton, !c.writing);
            EXPECT_EQ(e.writeButton, !c.reading);
        }
        // Byte access needs a target ID; the condition group only matters for that mode.
        if (!c.idChosen) {
            EXPECT_FALSE(e.byteGroup || e.readButton || e.writeButton || e.byteFields);
        }
        if (!c.byCondition) {
            EXPECT_FALSE(e.conditionGroup);
        }
    }
}

TEST(PageEnabling, CaptionFollowsTheMode) {
    EXPECT_EQ(pageEnabling({.byOne = true}).queryCaption, "Query by one");
    EXPECT_EQ(pageEnabling({.byOne = false}).queryCaption, "Query by Condition");
}

} // namespace
} // namespace vq::iso6b
