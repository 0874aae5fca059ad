// Which tags are in front of one reader, made from its inventory rounds: a tag arrives with its
// first read, and departs once it has not been read for the depart-after time, at the first round
// that finds it overdue (at most one round late). Only successful rounds advance the clock of
// absence: a reader that is lost or failing makes nobody depart, and once it answers again the
// tags it no longer sees depart after the rest of their depart-after time.
//
// Memory is bounded by maxTags present tags: a new tag beyond it makes the one seen longest ago
// depart ("evicted"). The cost of a read is one hash lookup and a move to the end of a list
// (bench/reads/bench_presence).
#pragma once

#include "reads/read_event.h"
#include "reads/tag_event.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vq::reads {

struct PresenceSettings {
    // The limits of --depart-after and --report interval=S.
    static constexpr std::chrono::milliseconds kShortest{100};
    static constexpr std::chrono::milliseconds kLongest{86400 * 1000};
    static constexpr std::size_t kDefaultMaxTags = 100000;

    Clock::duration departAfter = std::chrono::seconds(5);
    std::size_t maxTags = kDefaultMaxTags;
    // Every so long one Interval event per present tag, the intervals counted from the first
    // round; none without.
    std::optional<Clock::duration> interval;
    std::string runId;  // the first part of every event id
    int com = 0;        // the reader, carried by every event
    std::string device; // empty when not known
};

struct PresenceCounts {
    std::uint64_t arrivals = 0;
    std::uint64_t departures = 0; // all reasons
    std::uint64_t evictions = 0;  // departures to make room (--max-tags)
    std::size_t present = 0;
};

// 16 random hex digits: a run's id, so that the ids of its events differ from those of every
// other run (of this reader or another) that a receiver keeps.
std::string newRunId();

class PresenceTracker {
public:
    explicit PresenceTracker(PresenceSettings settings);

    // One round, in the order rounds were made; appends its events to `out`: the lines of an
    // interval that ended before it (one per present tag, in the order last seen), arrivals in
    // the order of their first read, then departures in the order last seen. A failed round
    // reads nothing and makes nobody depart.
    void addRound(const Round& round, std::vector<TagEvent>& out);
    // The run ended at `t`: every present tag departs ("end"), in the order last seen.
    void finish(TimePoint t, std::vector<TagEvent>& out);

    PresenceCounts counts() const;
    const PresenceSettings& settings() const { return settings_; }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Tag {
        std::string epc;
        std::string uri;
        TimePoint firstSeen;
        TimePoint lastSeen;
        Clock::duration lastSeenActive{}; // the clock of absence at its latest read
        std::uint64_t reads = 0;
        std::uint64_t intervalReads = 0;
        std::uint32_t prev = kNone, next = kNone; // in the order last seen
        std::uint32_t generation = 0;             // a slot reused for another tag counts up
        bool announced = false;                   // its arrival went out
    };

    TagEvent event(EventKind kind, TimePoint time, const Tag& tag, std::uint64_t reads,
                   DepartReason reason);
    void unlink(std::uint32_t i);
    void append(std::uint32_t i);
    std::uint32_t insert(const TagRead& read, TimePoint t);
    void depart(std::uint32_t i, TimePoint t, DepartReason reason, std::vector<TagEvent>& out);
    void intervalLines(TimePoint end, std::vector<TagEvent>& out);

    PresenceSettings settings_;
    std::vector<Tag> tags_;
    std::vector<std::uint32_t> free_;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::uint32_t oldest_ = kNone, newest_ = kNone;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending_; // arrivals of this round

    // The clock of absence: the time covered by successful rounds, each measured from the round
    // before it when that one succeeded too.
    Clock::duration active_{};
    std::optional<TimePoint> lastGoodRound_;
    std::optional<TimePoint> intervalStart_;
    std::uint64_t sequence_ = 0;
    PresenceCounts counts_;
};

} // namespace vq::reads
