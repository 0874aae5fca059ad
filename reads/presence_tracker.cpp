/*
 * Turns the rounds of one reader into arrival, departure and interval events. addRound first
 * closes an interval that has run out, then advances the clock of absence, takes in the reads,
 * announces new tags and lets the overdue ones go; finish empties the table at the end. Tags live
 * in reusable slots of tags_, found by EPC through index_ and linked from oldest_ to newest_ by
 * slot number, so a growing vector breaks no link. Rounds must come in order, since the list and
 * the clock build on it.
 */
#include "reads/presence_tracker.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>

namespace vq::reads {

std::string_view eventName(EventKind kind) {
    switch (kind) {
    case EventKind::Arrived:
        return "arrived";
    case EventKind::Departed:
        return "departed";
    case EventKind::Interval:
        return "interval";
    }
    return {};
}

std::string_view reasonName(DepartReason reason) {
    switch (reason) {
    case DepartReason::None:
        break;
    case DepartReason::Absent:
        return "absent";
    case DepartReason::End:
        return "end";
    case DepartReason::Evicted:
        return "evicted";
    }
    return {};
}

std::string newRunId() {
    std::random_device entropy;
    const std::uint64_t id = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(id));
    return hex;
}

PresenceTracker::PresenceTracker(PresenceSettings settings) : settings_(std::move(settings)) {
    // With a bound of 0 the first read would evict from an empty list, using kNone as a slot.
    settings_.maxTags = std::max<std::size_t>(settings_.maxTags, 1);
    // The slots grow with the tags actually present, up to the bound.
    index_.reserve(std::min<std::size_t>(settings_.maxTags, 1024));
}

TagEvent PresenceTracker::event(EventKind kind, TimePoint time, const Tag& tag, std::uint64_t reads,
                                DepartReason reason) {
    TagEvent e;
    // Each event made takes a number, so events must be created in the order they go out: run id
    // ab gives ab-1, then ab-2.
    e.sequence = ++sequence_;
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, e.sequence).ptr;
    e.id.reserve(settings_.runId.size() + 1 + static_cast<std::size_t>(end - number));
    e.id = settings_.runId;
    e.id += '-';
    e.id.append(number, end);
    e.kind = kind;
    e.time = time;
    e.epc = tag.epc;
    e.uri = tag.uri;
    e.com = settings_.com;
    e.device = settings_.device;
    e.firstSeen = tag.firstSeen;
    e.lastSeen = tag.lastSeen;
    e.reads = reads;
    e.reason = reason;
    return e;
}

// Closes the gap left by slot i, moving oldest_ or newest_ when it stood at an end. index_ is
// untouched, so the slot can be appended again.
void PresenceTracker::unlink(std::uint32_t i) {
    Tag& t = tags_[i];
    (t.prev == kNone ? oldest_ : tags_[t.prev].next) = t.next;
    (t.next == kNone ? newest_ : tags_[t.next].prev) = t.prev;
    t.prev = t.next = kNone;
}

void PresenceTracker::append(std::uint32_t i) {
    Tag& t = tags_[i];
    t.prev = newest_;
    t.next = kNone;
    (newest_ == kNone ? oldest_ : tags_[newest_].next) = i;
    newest_ = i;
}

std::uint32_t PresenceTracker::insert(const TagRead& read, TimePoint t) {
    std::uint32_t i = 0;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<std::uint32_t>(tags_.size());
        tags_.emplace_back();
    }
    Tag& tag = tags_[i];
    tag.epc = read.epc;
    tag.uri = read.uri;
    tag.firstSeen = tag.lastSeen = t;
    tag.lastSeenActive = active_;
    tag.reads = tag.intervalReads = 0;
    // Not reset when the slot is reused, so an entry of pending_ for an earlier tag in this slot
    // no longer matches.
    ++tag.generation;
    tag.announced = false;
    append(i);
    index_.emplace(read.epc, i);
    pending_.emplace_back(i, tag.generation);
    ++counts_.arrivals;
    return i;
}

void PresenceTracker::depart(std::uint32_t i, TimePoint t, DepartReason reason,
                             std::vector<TagEvent>& out) {
    Tag& tag = tags_[i];
    if (!tag.announced) {
        // Evicted in the round it arrived: its arrival goes first.
        out.push_back(event(EventKind::Arrived, tag.firstSeen, tag, tag.reads, DepartReason::None));
        tag.announced = true;
    }
    out.push_back(event(EventKind::Departed, t, tag, tag.reads, reason));
    ++counts_.departures;
    if (reason == DepartReason::Evicted) {
        ++counts_.evictions;
    }
    unlink(i);
    // The EPC in the slot is the key, so the erase must come before the clear.
    index_.erase(tag.epc);
    tag.epc.clear();
    tag.uri.clear();
    free_.push_back(i);
}

void PresenceTracker::addRound(const Round& round, std::vector<TagEvent>& out) {
    const TimePoint t = round.time;
    // The interval ended before this round: its lines come first, without this round's reads.
    if (settings_.interval) {
        const Clock::duration length = *settings_.interval;
        if (!intervalStart_) {
            intervalStart_ = t;
        } else if (t - *intervalStart_ >= length) {
            // With a length of 10 s from 0 s, a round at 12 s gives lines stamped 10 s and the
            // next interval starts there; a round at 25 s instead starts it at 25 s.
            const TimePoint end = *intervalStart_ + length;
            intervalLines(end, out);
            // A run that paused past a whole interval starts its next interval now.
            intervalStart_ = t - end >= length ? t : end;
        }
    }
    if (round.failed) {
        // The time on both sides of a failure is left out: good rounds at 0, 1, 9 and 10 s with a
        // failure at 2 s advance the clock by 2 s.
        lastGoodRound_.reset();
    } else {
        if (lastGoodRound_ && t > *lastGoodRound_) {
            active_ += t - *lastGoodRound_;
        }
        lastGoodRound_ = t;
        pending_.clear();
        for (const TagRead& read : round.reads) {
            auto it = index_.find(read.epc);
            std::uint32_t i = 0;
            if (it == index_.end()) {
                // Evictions are written here, ahead of the arrivals announced after the loop.
                // maxTags is at least 1, so a full table has an oldest_.
                if (index_.size() >= settings_.maxTags) {
                    depart(oldest_, t, DepartReason::Evicted, out);
                }
                i = insert(read, t);
            } else {
                i = it->second;
                if (i != newest_) {
                    unlink(i);
                    append(i);
                }
            }
            // Taken only now, because insert may grow tags_ and move its elements.
            Tag& tag = tags_[i];
            tag.lastSeen = std::max(tag.lastSeen, t);
            tag.lastSeenActive = active_;
            ++tag.reads;
            ++tag.intervalReads;
        }
        // Arrivals wait until the round's reads are counted, so a tag listed twice in its first
        // round goes out with reads 2. A slot evicted and reused meanwhile can have several
        // entries; just the latest generation matches.
        for (const auto& [i, generation] : pending_) {
            Tag& tag = tags_[i];
            if (tag.generation == generation && !tag.announced) {
                out.push_back(
                    event(EventKind::Arrived, tag.firstSeen, tag, tag.reads, DepartReason::None));
                tag.announced = true;
            }
        }
        // Every tag read this round is newer than those overdue: the list is in the order of
        // the clock of absence.
        while (oldest_ != kNone &&
               active_ - tags_[oldest_].lastSeenActive >= settings_.departAfter) {
            // With departAfter at 5 s, a tag last read at 7 s of the active clock departs once it
            // reaches 12 s; the first tag not yet due ends the loop.
            depart(oldest_, t, DepartReason::Absent, out);
        }
    }
}

void PresenceTracker::intervalLines(TimePoint end, std::vector<TagEvent>& out) {
    for (std::uint32_t i = oldest_; i != kNone; i = tags_[i].next) {
        Tag& tag = tags_[i];
        out.push_back(event(EventKind::Interval, end, tag, tag.intervalReads, DepartReason::None));
        tag.intervalReads = 0;
    }
}

// Each depart unlinks oldest_, which ends the loop. The reads of an unfinished interval get no
// lines of their own.
void PresenceTracker::finish(TimePoint t, std::vector<TagEvent>& out) {
    while (oldest_ != kNone) {
        depart(oldest_, t, DepartReason::End, out);
    }
}

PresenceCounts PresenceTracker::counts() const {
    PresenceCounts c = counts_;
    c.present = index_.size();
    return c;
}

} // namespace vq::reads
