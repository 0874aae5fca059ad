// A port whose simulator was killed mid-loop and started again on the same COM number: the
// loop's own calls take the port up again, never more often than the re-open limit allows,
// and never on a device with another serial.
#include "UHFReader_DLL_Head.h"
#include "driver_fixtures.h"
#include "vq_uhf_ext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

using vq::test::lastError;
using vq::test::SimProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The re-open limit of the driver: one try per this long at most.
constexpr auto kReopenGap = 250ms;

struct Round {
    std::int32_t result = -1;
    std::int32_t count = 0;
    std::string detail;
};

Round inventory(std::int32_t handle) {
    std::vector<std::uint8_t> list(5001);
    Round r;
    std::int32_t total = 0;
    std::uint8_t adr = 0xFF;
    r.result = Inventory_G2(&adr, list.data(), &total, &r.count, handle);
    r.detail = lastError();
    return r;
}

int threadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

// What a loop calling every period saw while the port was down, up to the first success (or
// until the time is up).
struct Outage {
    int calls = 0;
    int tries = 0; // calls that tried to re-open (and failed)
    std::vector<std::string> details;
    std::optional<Round> recovered;
    Clock::duration lasted{};
};

Outage loopUntil(std::int32_t handle, Clock::duration period, Clock::duration limit,
                 bool stopOnSuccess = true) {
    Outage o;
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
        Round r = inventory(handle);
        if (r.result != 0x30 && stopOnSuccess) {
            o.recovered = r;
            break;
        }
        ++o.calls;
        EXPECT_EQ(r.result, 0x30) << r.detail;
        if (r.detail.find("re-open failed") != std::string::npos) {
            ++o.tries;
        }
        o.details.push_back(r.detail);
        std::this_thread::sleep_for(period);
    }
    o.lasted = Clock::now() - start;
    return o;
}

class Replug : public ::testing::Test {
protected:
    // The first simulator gets its own registry; the later ones join it on the same number.
    void start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--com", std::to_string(kCom), "--tags", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        if (sims_.empty()) {
            sims_.push_back(std::make_unique<SimProcess>(args));
        } else {
            sims_.push_back(std::make_unique<SimProcess>(args, sims_.front()->registryDir()));
        }
        ASSERT_EQ(sims_.back()->com(), kCom);
    }
    SimProcess& sim() { return *sims_.back(); }

    void open() {
        std::uint8_t adr = 0xFF;
        ASSERT_EQ(OpenComPort(kCom, &adr, 5, &handle_), 0) << lastError();
        ASSERT_EQ(VqUhf_Reconnections(handle_), 0);
    }

    void TearDown() override {
        if (handle_ > 0) {
            EXPECT_EQ(CloseSpecComPort(handle_), 0);
        }
        // Later simulators first: the first one owns the registry directory.
        while (!sims_.empty()) {
            sims_.pop_back();
        }
    }

    static constexpr int kCom = 77;
    std::vector<std::unique_ptr<SimProcess>> sims_;
    std::int32_t handle_ = -1;
};

} // namespace

TEST_F(Replug, KilledSimulatorStartedAgainOnItsNumberIsTakenUpByTheLoop) {
    start();
    open();
    const Round before = inventory(handle_);
    ASSERT_EQ(before.result, 0x01) << before.detail;
    ASSERT_EQ(before.count, 3);
    const int threads = threadCount();

    sim().stop(SIGKILL);
    // Calls come far more often than the limit: all fail at once, and only a few of them try.
    const Outage down = loopUntil(handle_, 5ms, 1200ms, false);
    ASSERT_FALSE(down.details.empty());
    EXPECT_NE(down.details.front().find("was lost"), std::string::npos) << down.details.front();
    for (const auto& d : down.details) {
        EXPECT_NE(d.find("was lost"), std::string::npos) << d;
        EXPECT_NE(d.find("COM77"), std::string::npos) << d;
    }
    EXPECT_NE(down.details.back().find("COM77 was lost; waiting for it to come back"),
              std::string::npos)
        << down.details.back();
    EXPECT_GE(down.tries, 1);
    EXPECT_LE(down.tries, down.lasted / kReopenGap + 1) << down.tries << " tries";
    EXPECT_GT(down.calls, 4 * down.tries);
    EXPECT_EQ(VqUhf_Reconnections(handle_), 0);

    start();
    const Outage back = loopUntil(handle_, 50ms, 5s);
    ASSERT_TRUE(back.recovered) << (back.details.empty() ? "" : back.details.back());
    EXPECT_EQ(back.recovered->result, 0x01) << back.recovered->detail;
    EXPECT_EQ(back.recovered->count, 3);
    EXPECT_EQ(VqUhf_Reconnections(handle_), 1);
    // The loop goes on as before, and the driver waited without a thread of its own.
    EXPECT_EQ(inventory(handle_).result, 0x01);
    EXPECT_EQ(VqUhf_Reconnections(handle_), 1);
    EXPECT_EQ(threadCount(), threads);
}

TEST_F(Replug, AnotherAdapterUnderTheNumberIsNotTaken) {
    start({"--serial", "FT0001"});
    open();
    ASSERT_EQ(inventory(handle_).result, 0x01);
    sim().stop(SIGKILL);

    start({"--serial", "FT0002"});
    const Outage wrong = loopUntil(handle_, 20ms, 800ms);
    EXPECT_FALSE(wrong.recovered) << wrong.recovered->detail;
    EXPECT_GE(wrong.tries, 1);
    bool named = false;
    for (const auto& d : wrong.details) {
        named = named || d.find("different device (registered serial FT0002, not registered "
                                "serial FT0001): not taken") != std::string::npos;
    }
    EXPECT_TRUE(named) << wrong.details.back();
    EXPECT_EQ(VqUhf_Reconnections(handle_), 0);

    // The other adapter goes, the right one comes back.
    sim().stop(SIGTERM);
    start({"--serial", "FT0001"});
    const Outage back = loopUntil(handle_, 20ms, 5s);
    ASSERT_TRUE(back.recovered) << back.details.back();
    EXPECT_EQ(back.recovered->result, 0x01) << back.recovered->detail;
    EXPECT_EQ(VqUhf_Reconnections(handle_), 1);
}

TEST_F(Replug, ReopensAtTheRateTheReaderWasSwitchedTo) {
    start();
    open();
    std::uint8_t adr = 0xFF;
    std::uint8_t fast = 6;
    ASSERT_EQ(Writebaud(&adr, &fast, handle_), 0) << lastError();
    sim().stop(SIGKILL);
    ASSERT_EQ(inventory(handle_).result, 0x30);

    // A reader that lost power comes back at the rate it was set to.
    start({"--baud", "6"});
    const Outage back = loopUntil(handle_, 20ms, 5s);
    ASSERT_TRUE(back.recovered) << back.details.back();
    EXPECT_EQ(back.recovered->result, 0x01) << back.recovered->detail;
    EXPECT_EQ(VqUhf_Reconnections(handle_), 1);
}

TEST(ReplugHandles, CountIsMinusOneForAHandleThatIsNotOpen) {
    vq::test::freshRegistryDir();
    EXPECT_EQ(VqUhf_Reconnections(-1), -1);
    EXPECT_EQ(VqUhf_Reconnections(42), -1);
    EXPECT_NE(lastError().find("COM42 is not open"), std::string::npos) << lastError();
}
