#include "inventory/read_rules.h"

#include <algorithm>
#include <charconv>

namespace vq::inventory {
namespace {

constexpr std::uint32_t kMaxCount = 99999;

} // namespace

std::string nextReadCount(std::string_view current) {
    if (current.empty() || current == kMaxReadCount) {
        return "1";
    }
    long value = 0;
    const auto [ptr, ec] = std::from_chars(current.data(), current.data() + current.size(), value);
    if (ec != std::errc{} || ptr != current.data() + current.size() || value < 0) {
        return "1"; // not a count this table wrote; start again rather than guess
    }
    return std::to_string(value + 1);
}

std::uint32_t nextReadCount(std::uint32_t current) {
    return current == 0 || current >= kMaxCount ? 1 : current + 1;
}

std::string countAfterSighting(std::string_view shownText, std::string_view count,
                               std::string_view text) {
    if (shownText == text) {
        return nextReadCount(count);
    }
    return "1";
}

int intervalItemMs(int index) {
    constexpr int kFirstItemMs = 40;
    constexpr int kStepMs = 10;
    return kFirstItemMs + kStepMs * index;
}

int inventoryIntervalMs(int index) {
    return std::max(intervalItemMs(index), kShortestIntervalMs);
}

} // namespace vq::inventory
