#include "reads/read_counters.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace testing;

// The URI kept for a tag; nothing when the tag is not kept.
std::optional<std::string> keptUri(const ReadCounters& c, const std::string& epc) {
    for (const TagStats& tag : c.snapshot(kT0 + 1h, true).tags) {
        if (tag.epc == epc) {
            return tag.uri;
        }
    }
    return std::nullopt;
}

std::vector<std::string> keptEpcs(const ReadCounters& c) {
    std::vector<std::string> epcs;
    for (const TagStats& tag : c.snapshot(kT0 + 1h, true).tags) {
        epcs.push_back(tag.epc + "x" + std::to_string(tag.reads));
    }
    return epcs;
}

// A run that sees more tags than it keeps forgets the half seen longest ago, keeps the others'
// counts and order, and still counts every read; a forgotten tag that returns starts afresh.
TEST(ReadCounters, PastTheBoundTheTagsSeenLongestAgoAreForgotten) {
    ReadCounters c(kT0, 4);
    c.countRead(kT0 + 1s, "A").uri = "urn:a";
    c.countRead(kT0 + 2s, "B");
    c.countRead(kT0 + 3s, "C").uri = "urn:c";
    c.countRead(kT0 + 4s, "D");
    EXPECT_EQ(c.countRead(kT0 + 5s, "A").reads, 2u);
    EXPECT_EQ(c.countRead(kT0 + 6s, "E").reads, 1u);
    EXPECT_EQ(keptEpcs(c), (std::vector<std::string>{"Ax2", "Dx1", "Ex1"}));
    EXPECT_EQ(keptUri(c, "A"), "urn:a");
    EXPECT_EQ(keptUri(c, "C"), std::nullopt);

    EXPECT_EQ(c.countRead(kT0 + 7s, "B").reads, 1u); // forgotten: starts afresh
    EXPECT_EQ(c.countRead(kT0 + 8s, "D").reads, 2u);
    const Snapshot s = c.snapshot(kT0 + 8s, false);
    EXPECT_EQ(s.reads, 8u);
    EXPECT_EQ(s.distinctTags, 6u); // B twice: once before it was forgotten, once after
    EXPECT_EQ(keptEpcs(c), (std::vector<std::string>{"Ax2", "Dx2", "Ex1", "Bx1"}));
}

// Tags all last seen at one instant (one big round) still make room: the first half goes.
TEST(ReadCounters, TagsSeenTogetherAreForgottenInTheirOrder) {
    ReadCounters c(kT0, 4);
    for (const char* epc : {"A", "B", "C", "D", "E"}) {
        c.countRead(kT0, epc);
    }
    EXPECT_EQ(keptEpcs(c), (std::vector<std::string>{"Cx1", "Dx1", "Ex1"}));
    EXPECT_EQ(c.snapshot(kT0, false).distinctTags, 5u);
}

} // namespace
} // namespace vq::reads
