// Time stamps of reads as the outputs write them: always UTC, so that logs of machines in other
// zones line up.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vq::reads {

// "2026-12-15T21:04:05.123Z": ISO 8601, UTC, milliseconds (truncated, never rounded up into
// the next second).
std::string isoUtc(std::chrono::system_clock::time_point t);
// The time of isoUtc's text back; nothing for any other text (another form, a date that does
// not exist).
std::optional<std::chrono::system_clock::time_point> parseIsoUtc(std::string_view text);

// "21:04:05": the time of day in UTC, for the live table.
std::string timeOfDayUtc(std::chrono::system_clock::time_point t);
// The same in the local time zone (TZ, /etc/localtime), for a table that asks for it.
std::string timeOfDayLocal(std::chrono::system_clock::time_point t);

} // namespace vq::reads
