// Tags one at a time through the field, their options, and the dump of every tag.
#include "protocol/hex.h"
#include "sim/model/conveyor.h"
#include "sim/model/tag_dump.h"
#include "sim/serve/options.h"

#include <gtest/gtest.h>

#include <set>

using namespace vq::sim;
using std::chrono::milliseconds;

namespace {

std::string epcOf(const std::vector<Gen2Tag>& field) {
    return field.empty() ? "-" : vq::proto::toHex(field.front().epc());
}

// Each tag for its dwell, nothing in the gap, nothing after the last; a tag that leaves keeps
// what was done to it, and a late look skips the tags whose time passed unseen.
TEST(Conveyor, OneTagAtATimeForItsDwellThenTheGap) {
    const auto tags = conveyorTags(3, 7);
    Conveyor conveyor(tags, milliseconds(100), milliseconds(50));
    std::vector<Gen2Tag> field;
    const std::string first = vq::proto::toHex(tags[0].epc());
    const std::string second = vq::proto::toHex(tags[1].epc());
    const std::string third = vq::proto::toHex(tags[2].epc());
    const std::pair<int, std::string> timeline[] = {
        {0, first}, {99, first}, {100, "-"},   {149, "-"}, {150, second}, {249, second},
        {250, "-"}, {400, "-"},  {300, third}, {449, "-"}, {2000, "-"},
    };
    // 300 after 400: the field follows the time given, whichever way it moves.
    for (const auto& [at, expected] : timeline) {
        conveyor.advanceTo(milliseconds(at), field);
        EXPECT_EQ(epcOf(field), expected) << "at " << at << " ms";
    }

    Conveyor kept(tags, milliseconds(100), milliseconds(0));
    kept.advanceTo(milliseconds(10), field);
    const std::vector<std::uint8_t> written{0x30, 0x00, 0x00, 0x00};
    ASSERT_EQ(field.front().writeEpc(written, 0), Access::Ok);
    kept.advanceTo(milliseconds(150), field); // the second tag, straight after the first
    EXPECT_EQ(epcOf(field), second);
    const auto all = kept.tags(field);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].epc(), written);
    EXPECT_EQ(all[1].epc(), tags[1].epc());
}

TEST(Conveyor, NewTagsAreDistinctBlankAndRepeatForTheirSeed) {
    const auto tags = conveyorTags(1000, 3);
    std::set<std::vector<std::uint8_t>> epcs, tids;
    for (const Gen2Tag& tag : tags) {
        epcs.insert(tag.epc());
        tids.insert(tag.tid());
        EXPECT_EQ(tag.epc().size(), 12u);
        EXPECT_EQ(tag.tid().size(), 12u);
        EXPECT_EQ(tag.accessPassword(), 0u);
        for (const std::uint16_t word : tag.bankWords(Bank::User)) {
            EXPECT_EQ(word, 0);
        }
    }
    EXPECT_EQ(epcs.size(), tags.size());
    EXPECT_EQ(tids.size(), tags.size());
    EXPECT_EQ(conveyorTags(1000, 3)[999].tid(), tags[999].tid());
    EXPECT_NE(conveyorTags(1, 4)[0].tid(), tags[0].tid());
}

TEST(ConveyorOptions, ConveyorDwellGapAndDump) {
    const auto parsed = parseOptions(
        {"--conveyor", "20", "--dwell=300", "--gap", "0", "--seed", "5", "--dump", "out.jsonl"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.conveyor, 20u);
    EXPECT_EQ(o.dwellMs, 300u);
    EXPECT_EQ(o.gapMs, 0u);
    EXPECT_EQ(o.dump, "out.jsonl");
    const Options defaults = std::get<Options>(parseOptions({"--conveyor", "1"}));
    EXPECT_EQ(defaults.dwellMs, 2000u);
    EXPECT_EQ(defaults.gapMs, 500u);
    EXPECT_TRUE(std::holds_alternative<Options>(parseOptions({"--tags", "3", "--dump", "f"})));

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--conveyor", "0"}, "--conveyor: not a tag count from 1 to 100000"},
        {{"--conveyor", "100001"}, "--conveyor: not a tag count"},
        {{"--conveyor", "2", "--dwell", "0"}, "--dwell: not a time in ms from 1"},
        {{"--conveyor", "2", "--gap", "-1"}, "--gap: not a time in ms from 0"},
        {{"--conveyor", "2", "--gap", "86400001"}, "--gap: not a time in ms"},
        {{"--dwell", "100"}, "--dwell: goes with --conveyor"},
        {{"--gap", "100"}, "--gap: goes with --conveyor"},
        {{"--conveyor", "2", "--tags", "3"}, "--conveyor: give it or --tags, not both"},
        {{"--dump", ""}, "--dump: needs a file name"},
    };
    for (const auto& [args, message] : refused) {
        const auto r = parseOptions(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << args[0];
        EXPECT_EQ(std::get<std::string>(r).rfind(message, 0), 0u) << std::get<std::string>(r);
    }
}

TEST(TagDump, EveryFieldOfOneTag) {
    Gen2Tag tag(*vq::proto::parseHex("300833B2DDD9014000000001"),
                *vq::proto::parseHex("E2801105200074A1B2C3D4E5"), {0x12, 0x34}, 0x87654321,
                0x1234ABCD);
    tag.setLockBits(LockField::Access, lock::Locked);
    tag.setLockBits(LockField::Epc, lock::PermaLocked);
    tag.setLockBits(LockField::User, lock::PermaUnlocked);
    EXPECT_EQ(dumpLine(tag),
              R"({"tid":"E2801105200074A1B2C3D4E5","epc":"300833B2DDD9014000000001","pc":"3400",)"
              R"("kill_password":"87654321","access_password":"1234ABCD",)"
              R"("locks":{"kill":"unlocked","access":"locked","epc":"permalocked",)"
              R"("tid":"unlocked","user":"permaunlocked"},"user":"1234","killed":false,)"
              R"("read_protected":false})");
}

} // namespace
