// Unplug and re-plug with the simulator: an inventory loop calls every 50 ms (as the window's
// loop does), the simulator is killed, and started again on the same COM number after a pause.
// Prints, per repetition, the time from the restart to the loop's first successful inventory,
// and what the loop cost while the reader was away. Asserts nothing.
//
// usage: bench_replug [repetitions (default 8)] [outage in ms (default 700)]
#include "UHFReader_DLL_Head.h"
#include "sim_process.h"
#include "vq_uhf_ext.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vq::test::SimProcess;

constexpr int kCom = 88;
constexpr auto kTick = 50ms;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double threadCpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 +
           u.ru_stime.tv_usec / 1e3;
}

// The loop of the window's inventory: one call per tick on its own thread, so that the
// simulator can be stopped and started meanwhile.
class Loop {
public:
    explicit Loop(std::int32_t handle) : handle_(handle), thread_([this] { run(); }) {}
    ~Loop() { finish(); }
    // Ends the loop; the figures below are read after this.
    void finish() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Starts counting the failed calls, the re-open tries and the loop's CPU time.
    void markDown() { down_ = true; }
    // The time of the first successful call at or after from, once there is one.
    std::optional<Clock::time_point> firstOkAfter(Clock::time_point from) {
        std::lock_guard lock(mutex_);
        for (auto t : oks_) {
            if (t >= from) {
                return t;
            }
        }
        return std::nullopt;
    }
    int failedCalls() const { return failed_; }
    int tries() const { return tries_; }
    double downCpuMs() const { return downCpuMs_; }
    // Mean time of a call that only waited, and of one that tried to re-open.
    double waitCallUs() const { return waits_ ? waitNs_ / 1e3 / waits_ : 0.0; }
    double tryCallUs() const { return tries_ ? tryNs_ / 1e3 / tries_ : 0.0; }

private:
    void run() {
        std::vector<std::uint8_t> list(5001);
        double cpuAtDown = -1;
        auto next = Clock::now();
        while (!stop_) {
            std::int32_t total = 0, count = 0;
            std::uint8_t adr = 0xFF;
            const auto t0 = Clock::now();
            const std::int32_t r = Inventory_G2(&adr, list.data(), &total, &count, handle_);
            const auto t1 = Clock::now();
            if (r == 0x01 || r == 0xFB) {
                if (down_ && cpuAtDown >= 0) {
                    downCpuMs_ = threadCpuMs() - cpuAtDown;
                    down_ = false;
                    cpuAtDown = -1;
                }
                std::lock_guard lock(mutex_);
                oks_.push_back(t1);
            } else if (down_) {
                if (cpuAtDown < 0) {
                    cpuAtDown = threadCpuMs();
                }
                ++failed_;
                const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
                const std::string detail = VqUhf_LastErrorText();
                if (detail.find("re-open failed") != std::string::npos) {
                    ++tries_;
                    tryNs_ += ns;
                } else if (detail.ends_with("waiting for it to come back")) {
                    ++waits_;
                    waitNs_ += ns;
                }
            }
            next += kTick;
            std::this_thread::sleep_until(std::max(next, Clock::now()));
        }
    }

    std::int32_t handle_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> down_{false};
    std::mutex mutex_;
    std::vector<Clock::time_point> oks_;
    std::atomic<int> failed_{0};
    std::atomic<int> tries_{0};
    int waits_ = 0;
    double waitNs_ = 0;
    double tryNs_ = 0;
    double downCpuMs_ = 0;
    std::thread thread_;
};

struct Figures {
    double announce = 0; // restart to the simulator's announcement
    double firstOk = 0;  // restart to the first successful inventory
    int failed = 0;
    int tries = 0;
    double cpu = 0;
    double waitUs = 0;
    double tryUs = 0;
    int reconnections = 0;
};

std::optional<Figures> once(Clock::duration outage) {
    SimProcess first({"--com", std::to_string(kCom), "--tags", "20"});
    std::uint8_t adr = 0xFF;
    std::int32_t handle = -1;
    if (OpenComPort(kCom, &adr, 5, &handle) != 0) {
        std::fprintf(stderr, "bench_replug: cannot open COM%d: %s\n", kCom, VqUhf_LastErrorText());
        return std::nullopt;
    }
    Figures f;
    std::unique_ptr<SimProcess> second;
    {
        Loop loop(handle);
        std::this_thread::sleep_for(300ms);
        loop.markDown();
        first.stop(SIGKILL);
        std::this_thread::sleep_for(outage);
        const auto restart = Clock::now();
        second = std::make_unique<SimProcess>(
            std::vector<std::string>{"--com", std::to_string(kCom), "--tags", "20"},
            first.registryDir());
        f.announce = ms(Clock::now() - restart);
        std::optional<Clock::time_point> ok;
        while (!(ok = loop.firstOkAfter(restart)) && Clock::now() - restart < 10s) {
            std::this_thread::sleep_for(5ms);
        }
        if (!ok) {
            std::fprintf(stderr, "bench_replug: no successful inventory within 10 s: %s\n",
                         VqUhf_LastErrorText());
            CloseSpecComPort(handle);
            return std::nullopt;
        }
        f.firstOk = ms(*ok - restart);
        loop.finish();
        f.failed = loop.failedCalls();
        f.tries = loop.tries();
        f.cpu = loop.downCpuMs();
        f.waitUs = loop.waitCallUs();
        f.tryUs = loop.tryCallUs();
    }
    f.reconnections = VqUhf_Reconnections(handle);
    CloseSpecComPort(handle);
    second.reset();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const auto outage = std::chrono::milliseconds(argc > 2 ? std::max(0, std::atoi(argv[2])) : 700);
    std::printf("re-plug: inventory every %lld ms, simulator killed and restarted on COM%d after "
                "%lld ms\n\n",
                static_cast<long long>(kTick.count()), kCom,
                static_cast<long long>(outage.count()));
    std::printf("%4s %12s %14s %7s %9s %9s %14s %12s %6s\n", "rep", "sim up (ms)", "first OK (ms)",
                "failed", "re-opens", "CPU (ms)", "waiting call", "re-open try", "count");
    std::vector<double> firstOks;
    for (int rep = 1; rep <= reps; ++rep) {
        const auto f = once(outage);
        if (!f) {
            return 1;
        }
        firstOks.push_back(f->firstOk);
        std::printf("%4d %12.1f %14.1f %7d %9d %9.2f %11.1f us %9.1f us %6d\n", rep, f->announce,
                    f->firstOk, f->failed, f->tries, f->cpu, f->waitUs, f->tryUs, f->reconnections);
    }
    std::sort(firstOks.begin(), firstOks.end());
    std::printf("\nrestart to first successful inventory: min %.1f ms, median %.1f ms, max %.1f "
                "ms over %d repetitions\n",
                firstOks.front(), firstOks[firstOks.size() / 2], firstOks.back(), reps);
    std::printf("(sim up: restart to the simulator's announcement; failed: calls answering 0x30 "
                "while the reader was away; re-opens: of those, calls that tried to re-open; CPU: "
                "the loop thread's CPU time while the reader was away; waiting call, re-open try: "
                "mean time of a call that only waited, and of one that tried; count: "
                "VqUhf_Reconnections)\n");
    return 0;
}
