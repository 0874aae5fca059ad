// The reads as tag events: a sink of the read stream that feeds the presence tracker, and the
// outputs that take its events (lines in a format, one message per event).
#pragma once

#include "reads/line_output.h"
#include "reads/presence_tracker.h"
#include "reads/read_sink.h"
#include "reads/tag_event.h"

#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vq::reads {

// Where events go. Events come in the order they were made, a round's at once.
class EventConsumer {
public:
    virtual ~EventConsumer() = default;
    virtual void events(std::span<const TagEvent> events) = 0;
    // False once it could not deliver what it was given.
    virtual bool ok() const { return true; }
};

// Feeds every round to one tracker and its events to every consumer, so that all outputs carry
// the same events with the same ids. At the end every present tag departs ("end").
class PresenceSink : public ReadSink {
public:
    explicit PresenceSink(PresenceSettings settings) : tracker_(std::move(settings)) {}
    // The consumer must outlive the sink's use.
    void addConsumer(EventConsumer& consumer) { consumers_.push_back(&consumer); }
    // Takes every read: the counters count the reads the tracker saw.
    std::size_t round(const Round& r) override;
    void finish(const Snapshot& last) override;
    bool ok() const override;
    // Safe from another thread than the rounds'.
    PresenceCounts counts() const;

private:
    void hand(std::vector<TagEvent>& events);

    PresenceTracker tracker_;
    std::vector<EventConsumer*> consumers_;
    mutable std::mutex mutex_; // guards tracker_
    std::vector<TagEvent> events_;
};

enum class EventFormat { Text, Csv, Jsonl };

// The events as lines of a format (event_text.h), a round's in one write; CSV writes its header
// when made.
class EventLines : public EventConsumer {
public:
    // out must outlive the consumer.
    EventLines(LineOutput& out, EventFormat format, bool withUri);
    void events(std::span<const TagEvent> events) override;
    bool ok() const override { return out_.ok(); }

private:
    LineOutput& out_;
    EventFormat format_;
    bool withUri_;
};

// Hands each event's JSON object to `publish`, in order.
class EventMessages : public EventConsumer {
public:
    using Publish = std::function<void(std::string message)>;
    EventMessages(Publish publish, bool withUri)
        : publish_(std::move(publish)), withUri_(withUri) {}
    void events(std::span<const TagEvent> events) override;

private:
    Publish publish_;
    bool withUri_;
};

// "50 arrived, 48 departed (2 evicted), 2 present" for the summary line.
std::string presenceSummary(const PresenceCounts& counts);

} // namespace vq::reads
