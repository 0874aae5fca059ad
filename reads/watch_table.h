// The live table of `vq-uhf watch`, as lines of text: a header with the field's figures, then a
// row per tag. Pure: the command decides when to draw and where.
#pragma once

#include "reads/read_counters.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vq::reads {

enum class WatchSort { LastSeen, Reads };

WatchSort nextSort(WatchSort sort);

struct WatchView {
    int width = 0;  // columns; 0 for no limit (not a terminal)
    int height = 0; // lines; 0 for no limit
    WatchSort sort = WatchSort::LastSeen;
    std::string port; // "COM3"
    bool decode = false;
    bool localTime = false; // first and last seen in the local zone, not UTC
    bool colour = false;    // new tags green, stale tags dim (ANSI escapes; terminals only)
};

// A tag first seen this recently is new; one not seen for this long is stale (its reads/s over
// the last ten seconds have fallen to zero).
inline constexpr auto kNewTagFor = std::chrono::seconds(3);
inline constexpr auto kStaleTagAfter = std::chrono::seconds(10);

// A departed tag stays in the table this long, marked "departed", and then leaves it.
inline constexpr auto kDepartedShownFor = std::chrono::seconds(10);

// The header line (ending with the zone of the times: "times UTC" or "local times"), the column
// headings, and a row per tag (EPC, or its URI when decoding; reads; reads/s over the last ten
// seconds; first and last seen), newest or most read first (the heading of that column marked "▼").
// A departed tag's row ends in "departed" (and is dim with colour).
// With colour, the rows of new and stale tags are coloured (the colour codes take no columns).
// Lines longer than the width are cut, never wrapped; rows beyond the height are counted in a
// last line "… 12 more tags".
std::vector<std::string> watchLines(const Snapshot& s, const WatchView& view);

// `text` cut to `columns` characters, the last one an ellipsis when anything was cut.
std::string fitColumns(std::string_view text, int columns);

// The lines drawn over a terminal's previous frame: cursor home, every line cleared to its end,
// the rest of the screen cleared. No line break after the last line, so a full screen does not
// scroll.
std::string terminalFrame(const std::vector<std::string>& lines);

} // namespace vq::reads
