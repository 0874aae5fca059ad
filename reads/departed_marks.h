// What the live table shows of departures: a tag that departed stays marked "departed" for
// kDepartedShownFor, then leaves the table (its counts stay in the stream's counters); a tag that
// arrives again is shown as before. Fed with the tracker's events from the reading thread, asked
// from the drawing thread.
#pragma once

#include "reads/event_sinks.h"
#include "reads/read_counters.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace vq::reads {

class DepartedMarks : public EventConsumer {
public:
    void events(std::span<const TagEvent> events) override;
    // Marks the tags of `s` that departed less than kDepartedShownFor before s.now and takes
    // out those that departed before that.
    void apply(Snapshot& s);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, TimePoint> departed_; // EPC -> when it departed
};

} // namespace vq::reads
