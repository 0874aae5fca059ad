#include "ports/connection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vq::ports {
namespace {

using Change = Connection::Change;

struct Seen {
    Change change;
    std::int32_t handle, opened;
    bool ready;
    std::uint8_t baud;
    bool operator==(const Seen&) const = default;
};

TEST(Connection, EachOperationChangesItsFieldsAndAnnouncesItselfOnceToEveryListener) {
    Connection c;
    EXPECT_EQ(c.PortHandle(), 0);
    EXPECT_EQ(c.fOpenedPort(), -1);
    EXPECT_FALSE(c.fComReady());
    EXPECT_EQ(c.fBaudIndex(), 5);

    std::vector<Seen> seen;
    int second = 0;
    c.onChange([&](Change change) {
        seen.push_back({change, c.PortHandle(), c.fOpenedPort(), c.fComReady(), c.fBaudIndex()});
    });
    c.onChange([&](Change) { ++second; });

    c.baudChosen(2);
    c.tried(4);
    c.listed();
    c.madeCurrent(9);
    c.switchFailed(-1);
    c.closed();
    c.noneOpen();
    const std::vector<Seen> want = {
        {Change::BaudChosen, 0, -1, false, 2},  {Change::Tried, 4, 4, false, 2},
        {Change::Listed, 4, 4, true, 2},        {Change::CurrentSet, 9, 4, true, 2},
        {Change::SwitchFailed, -1, 4, true, 2}, {Change::Closed, -1, 4, false, 2},
        {Change::NoneOpen, -1, -1, false, 2},
    };
    EXPECT_EQ(seen, want);
    EXPECT_EQ(second, static_cast<int>(want.size()));
}

} // namespace
} // namespace vq::ports
