#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small rules of the inventory loop: sighting counts and the polling interval.
namespace vq::inventory {

inline constexpr std::string_view kMaxReadCount = "99999";

// Count after one more sighting: "" (new row) and "99999" (count wraps) give "1".
std::string nextReadCount(std::string_view current);

// The same rule over numbers, 0 standing for a row not yet counted.
std::uint32_t nextReadCount(std::uint32_t current);

// Count of a row after a sighting of text, where shownText is what the row shows for it now: a
// row showing another text starts again at "1".
std::string countAfterSighting(std::string_view shownText, std::string_view count,
                               std::string_view text);

// The interval lists of the polling loops: item i is labelled 40 + 10 i ms, up to 300 ms.
inline constexpr int kIntervalItems = 27;
int intervalItemMs(int index);

// Interval of the inventory timer for the selected item of the interval list. Items below
// kShortestIntervalMs and "no item" (-1) run at kShortestIntervalMs.
inline constexpr int kShortestIntervalMs = 100;
int inventoryIntervalMs(int index);

} // namespace vq::inventory
