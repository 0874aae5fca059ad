#include "iso6b/id_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vq::iso6b {
namespace {

using Rows = std::vector<std::size_t>;

TagId id(std::uint8_t last) {
    return TagId{0xE0, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, last};
}

TEST(IdList, NewIdsAppendAndKnownOnesCount) {
    IdList list;
    EnterResult r = list.enter(std::vector<TagId>{id(1), id(2)});
    EXPECT_EQ(r.newRows, (Rows{0, 1}));
    EXPECT_TRUE(r.updatedRows.empty());
    EXPECT_EQ(list.idText(1), "E004010000000002");
    EXPECT_EQ(list.countText(1), "1");

    r = list.enter(std::vector<TagId>{id(2), id(3), id(1)});
    EXPECT_EQ(r.newRows, (Rows{2}));
    EXPECT_EQ(r.updatedRows, (Rows{1, 0}));
    EXPECT_EQ(list.countText(0), "2");
    EXPECT_EQ(list.countText(1), "2");
    EXPECT_EQ(list.countText(2), "1");
    EXPECT_EQ(list.find(id(3)), 2u);
    EXPECT_EQ(list.find(id(4)), std::nullopt);
}

TEST(IdList, SameIdTwiceInOneAnswerCountsTwiceAndIsReportedOnce) {
    IdList list;
    list.enter(std::vector<TagId>{id(9)});
    const EnterResult r = list.enter(std::vector<TagId>{id(9), id(9)});
    EXPECT_TRUE(r.newRows.empty());
    EXPECT_EQ(r.updatedRows, (Rows{0}));
    EXPECT_EQ(list.count(0), 3u);

    IdList fresh;
    const EnterResult n = fresh.enter(std::vector<TagId>{id(5), id(5)});
    EXPECT_EQ(n.newRows, (Rows{0}));
    EXPECT_TRUE(n.updatedRows.empty()); // a new row's final count comes with it
    EXPECT_EQ(fresh.count(0), 2u);
}

TEST(IdList, CountWrapsFrom99999To1) {
    IdList list;
    const std::vector<TagId> one{id(1)};
    for (int i = 0; i < 99999; ++i)
        list.enter(one);
    EXPECT_EQ(list.countText(0), "99999");
    list.enter(one);
    EXPECT_EQ(list.countText(0), "1");
    list.enter(one);
    EXPECT_EQ(list.countText(0), "2");
}

TEST(IdList, ClearStartsAgainAndNumbersFromZero) {
    IdList list;
    list.enter(std::vector<TagId>{id(1), id(2)});
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.find(id(1)), std::nullopt);
    const EnterResult r = list.enter(std::vector<TagId>{id(2)});
    EXPECT_EQ(r.newRows, (Rows{0}));
    EXPECT_EQ(list.countText(0), "1");
    EXPECT_THROW(list.idText(1), std::out_of_range);
}

TEST(IdList, IdsThatDifferInAnyByteAreDistinct) {
    IdList list;
    std::vector<TagId> ids;
    for (std::size_t byte = 0; byte < 8; ++byte) {
        TagId v{};
        v[byte] = 1;
        ids.push_back(v);
    }
    ids.push_back(TagId{});
    const EnterResult r = list.enter(ids);
    EXPECT_EQ(r.newRows.size(), 9u);
    EXPECT_EQ(list.idText(0), "0100000000000000");
    EXPECT_EQ(list.idText(8), "0000000000000000");
}

} // namespace
} // namespace vq::iso6b
