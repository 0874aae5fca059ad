#include "driver/connect_mark.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

namespace vq::drv {

namespace {

std::uint64_t splitmix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

proto::ConnectMark newConnectMark() {
    static std::atomic<std::uint64_t> opens{0};
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        // Without the kernel's source: the clock, the process and the count of opens, mixed.
        const auto now = std::chrono::system_clock::now().time_since_epoch().count();
        random = splitmix64(static_cast<std::uint64_t>(now) ^
                            (static_cast<std::uint64_t>(::getpid()) << 40));
    }
    const std::uint64_t value = random ^ splitmix64(++opens);
    proto::ConnectMark mark;
    std::memcpy(mark.bytes.data(), &value, sizeof value);
    return mark;
}

} // namespace vq::drv
