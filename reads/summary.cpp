#include "reads/summary.h"

#include <algorithm>
#include <cstdio>

namespace vq::reads {

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string formatElapsed(Clock::duration elapsed) {
    using namespace std::chrono;
    char text[48];
    if (elapsed < minutes(1)) {
        // Tenths truncated, so that 59.96 s does not read as "60.0 s".
        const auto tenths =
            std::max<long long>(duration_cast<milliseconds>(elapsed).count() / 100, 0);
        std::snprintf(text, sizeof text, "%lld.%lld s", tenths / 10, tenths % 10);
    } else {
        const long long total = duration_cast<seconds>(elapsed).count();
        const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
        if (h == 0) {
            std::snprintf(text, sizeof text, "%lld min %02lld s", m, s);
        } else {
            std::snprintf(text, sizeof text, "%lld h %02lld min %02lld s", h, m, s);
        }
    }
    return text;
}

namespace {

std::string publishText(const char* name, const char* taken, const PublishCounts& c) {
    return std::string("; ") + name + ": " + std::to_string(c.published) + " " + taken + ", " +
           std::to_string(c.dropped) + " dropped, " + std::to_string(c.refused) + " refused, " +
           std::to_string(c.undelivered) + " undelivered";
}

} // namespace

std::string summaryLine(const Snapshot& s, const std::optional<PublishCounts>& published,
                        const std::optional<PublishCounts>& posted) {
    const std::string rate = oneDecimal(s.readsPerSecond);
    std::string line = counted(s.rounds, "round", "rounds") + " (" +
                       std::to_string(s.failedRounds) + " failed), " +
                       counted(s.reads, "read", "reads") + ", " +
                       counted(s.distinctTags, "distinct tag", "distinct tags") + ", " + rate +
                       " reads/s, " + formatElapsed(s.elapsed()) + ", " +
                       counted(s.reconnections, "reconnection", "reconnections");
    if (published) {
        line += publishText("MQTT", "published", *published);
    }
    if (posted) {
        line += publishText("HTTP", "delivered", *posted);
    }
    return line;
}

} // namespace vq::reads
