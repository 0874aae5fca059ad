/*
 * Passes rounds through the presence tracker and gives the resulting events to every consumer in
 * the order they were added. EventLines turns a batch into one block of text, while EventMessages
 * publishes event by event. The buffer events_ is filled under the lock, handed out after it and
 * emptied for the next round.
 */
#include "reads/event_sinks.h"

#include "reads/event_text.h"

#include <algorithm>

namespace vq::reads {

void PresenceSink::hand(std::vector<TagEvent>& events) {
    if (!events.empty()) {
        for (EventConsumer* consumer : consumers_) {
            consumer->events(events);
        }
    }
    events.clear();
}

std::size_t PresenceSink::round(const Round& r) {
    {
        // The lock covers the tracker only and ends before hand, so a slow consumer does not hold
        // up counts() on another thread.
        std::lock_guard lock(mutex_);
        tracker_.addRound(r, events_);
    }
    hand(events_);
    return r.reads.size();
}

void PresenceSink::finish(const Snapshot& last) {
    {
        std::lock_guard lock(mutex_);
        tracker_.finish(last.now, events_);
    }
    hand(events_);
}

bool PresenceSink::ok() const {
    // One failed consumer makes the whole sink report failure; with no consumers the answer is
    // true.
    return std::ranges::all_of(consumers_, [](const EventConsumer* c) { return c->ok(); });
}

PresenceCounts PresenceSink::counts() const {
    std::lock_guard lock(mutex_);
    return tracker_.counts();
}

EventLines::EventLines(LineOutput& out, EventFormat format, bool withUri)
    : out_(out), format_(format), withUri_(withUri) {
    if (format_ == EventFormat::Csv) {
        out_.write(eventCsvHeader(withUri_));
    }
}

void EventLines::events(std::span<const TagEvent> events) {
    std::string text;
    for (const TagEvent& e : events) {
        switch (format_) {
        case EventFormat::Jsonl:
            appendEventJson(text, e, withUri_);
            text += '\n';
            break;
        case EventFormat::Csv:
            appendEventCsv(text, e, withUri_);
            break;
        case EventFormat::Text:
            appendEventText(text, e, withUri_);
            break;
        }
    }
    out_.write(text);
}

void EventMessages::events(std::span<const TagEvent> events) {
    for (const TagEvent& e : events) {
        publish_(eventJson(e, withUri_));
    }
}

std::string presenceSummary(const PresenceCounts& c) {
    return std::to_string(c.arrivals) + " arrived, " + std::to_string(c.departures) +
           " departed (" + std::to_string(c.evictions) + " evicted), " + std::to_string(c.present) +
           " present";
}

} // namespace vq::reads
