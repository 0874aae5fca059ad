// The one-line account of a run that the command prints on stderr however it ends.
#pragma once

#include "reads/read_counters.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vq::reads {

// What a publisher did with the reads it was given.
struct PublishCounts {
    std::uint64_t published = 0;   // acknowledged by the broker (webhook: answered with 2xx)
    std::uint64_t dropped = 0;     // its queue was full
    std::uint64_t refused = 0;     // the broker answered that it does not take them
    std::uint64_t undelivered = 0; // still queued or in flight at the end
};

// "1 round", "12 rounds": the count and the word that goes with it.
std::string counted(std::uint64_t n, const char* one, const char* many);
// "9.6": a rate as the summary and the live table show it.
std::string oneDecimal(double value);

// "9.5 s", "12 min 03 s", "2 h 05 min 09 s".
std::string formatElapsed(Clock::duration elapsed);

// "12 rounds (1 failed), 96 reads, 8 distinct tags, 9.6 reads/s, 10.0 s, 0 reconnections",
// then "; MQTT: 96 published, 0 dropped, 0 refused, 0 undelivered" when MQTT counts are given
// and "; HTTP: 96 delivered, 0 dropped, 0 refused, 0 undelivered" when webhook counts are.
std::string summaryLine(const Snapshot& s, const std::optional<PublishCounts>& published = {},
                        const std::optional<PublishCounts>& posted = {});

} // namespace vq::reads
