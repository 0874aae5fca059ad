// A tag's presence as business systems take it: it arrived, it departed, or (every interval) it
// is still there. The presence tracker makes these; every output (lines, messages, a webhook,
// EPCIS) takes them as they are. Field names and their JSON are in docs/reads.md.
#pragma once

#include "reads/read_event.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::reads {

enum class EventKind : std::uint8_t { Arrived, Departed, Interval };

// Why a tag departed: not read for the depart-after time, the run ended, or the tracker made
// room for a new tag (--max-tags).
enum class DepartReason : std::uint8_t { None, Absent, End, Evicted };

struct TagEvent {
    // Unique within the run and the same on every delivery of the event: the run's id, '-', the
    // event's sequence number from 1.
    std::string id;
    EventKind kind = EventKind::Arrived;
    TimePoint time;      // arrived: first seen; departed: when it was decided; interval: its end
    std::string epc;     // upper-case hex
    std::string uri;     // empty unless decoding is on
    int com = 0;         // the reader's COM number
    std::string device;  // the reader's device path; empty when not known
    TimePoint firstSeen; // the first read of this presence
    TimePoint lastSeen;  // the latest read of this presence
    std::uint64_t reads = 0; // arrived, departed: reads of this presence; interval: of the interval
    DepartReason reason = DepartReason::None; // departed only
    std::uint64_t sequence = 0;               // the number at the end of id
};

// "arrived", "departed", "interval".
std::string_view eventName(EventKind kind);
// "absent", "end", "evicted"; empty for None.
std::string_view reasonName(DepartReason reason);

} // namespace vq::reads
