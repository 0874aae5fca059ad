// Baud code -> line rate -> termios speed for every code, against the C library's own reading of
// a rate (glibc's cfsetspeed takes a plain number of bits per second too).
#include "driver/line_speed.h"

#include <gtest/gtest.h>

#include <set>

namespace vq::drv {
namespace {

TEST(LineSpeed, EveryCodeWithARateHasTheSpeedOfThatRateAndNoOtherCodeHasOne) {
    std::set<speed_t> speeds;
    for (unsigned n = 0; n <= 0xFF; ++n) {
        const auto code = static_cast<std::uint8_t>(n);
        const auto rate = proto::baudRateOfCode(code);
        const auto speed = lineSpeedOfCode(code);
        ASSERT_EQ(rate.has_value(), speed.has_value()) << n;
        if (!rate) {
            continue;
        }
        termios tio{};
        ASSERT_EQ(::cfsetspeed(&tio, *rate), 0) << *rate;
        EXPECT_EQ(*speed, ::cfgetospeed(&tio)) << "code " << n << ", " << *rate << " bit/s";
        EXPECT_EQ(lineSpeedOfRate(*rate), speed) << n;
        // Each speed belongs to one code only, so a terminal's speed tells its code.
        EXPECT_TRUE(speeds.insert(*speed).second) << n;
    }
    EXPECT_EQ(speeds.size(), std::size(proto::kBaudRates));
}

TEST(LineSpeed, RatesOutsideTheTableHaveNoSpeed) {
    for (const std::uint32_t rate : {0u, 4800u, 57601u, 230400u}) {
        EXPECT_FALSE(lineSpeedOfRate(rate)) << rate;
    }
}

} // namespace
} // namespace vq::drv
