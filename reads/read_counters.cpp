/*
 * Keeps the running totals of a stream and a table of per-tag counts, which snapshot copies out
 * with rates worked out for that moment. countRead moves the shared latest time forward, feeds the
 * rate of all tags together and that of the one tag, and makes room first when a new tag meets a
 * full table. index_ holds positions in tags_, so the two must change together.
 */
#include "reads/read_counters.h"

#include <algorithm>

namespace vq::reads {

// At least two tags are kept, since half of one rounds down to none and a full table could not
// shrink.
ReadCounters::ReadCounters(TimePoint start, std::size_t tagsKept)
    : start_(start), latest_(start), tagsKept_(std::max<std::size_t>(tagsKept, 2)) {}

Clock::duration ReadCounters::sinceStart(TimePoint t) {
    // Times before latest_ count as latest_: after 10 s, a stamp of 8 s still gives 10 s.
    latest_ = std::max(latest_, t);
    return latest_ - start_;
}

void ReadCounters::countRound(TimePoint t, bool failed) {
    sinceStart(t);
    ++rounds_;
    if (failed) {
        ++failedRounds_;
    }
}

TagStats& ReadCounters::countRead(TimePoint t, const std::string& epc) {
    const Clock::duration at = sinceStart(t);
    ++reads_;
    field_.add(at);
    auto it = index_.find(epc);
    if (it == index_.end()) {
        if (tags_.size() >= tagsKept_) {
            forgetLongestUnseen();
        }
        // The size before push_back is the position the new tag is about to take.
        it = index_.emplace(epc, tags_.size()).first;
        tags_.push_back({TagStats{epc, {}, 0, t, t, 0}, {}});
        ++distinct_;
    }
    Tag& tag = tags_[it->second];
    ++tag.stats.reads;
    tag.stats.lastSeen = std::max(tag.stats.lastSeen, t);
    tag.rate.add(at);
    return tag.stats;
}

const TagStats* ReadCounters::find(const std::string& epc) const {
    const auto it = index_.find(epc);
    return it == index_.end() ? nullptr : &tags_[it->second].stats;
}

void ReadCounters::forgetLongestUnseen() {
    // Exactly the older half goes, ties broken by position, so that even a table whose tags
    // were all last seen at one instant shrinks; the rest keep their first-seen order.
    std::vector<std::pair<TimePoint, std::size_t>> seen;
    seen.reserve(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        seen.emplace_back(tags_[i].stats.lastSeen, i);
    }
    const auto middle = seen.begin() + static_cast<std::ptrdiff_t>(seen.size() / 2);
    // Leaves the smallest seen.size() / 2 pairs before middle: of five tags, two are forgotten and
    // three stay.
    std::nth_element(seen.begin(), middle, seen.end());
    std::vector<bool> forget(tags_.size(), false);
    for (auto at = seen.begin(); at != middle; ++at) {
        forget[at->second] = true;
    }
    std::deque<Tag> kept;
    index_.clear();
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        if (!forget[i]) {
            index_.emplace(tags_[i].stats.epc, kept.size());
            kept.push_back(std::move(tags_[i]));
        }
    }
    tags_ = std::move(kept);
}

void ReadCounters::setReconnections(std::uint64_t total) {
    reconnections_ = std::max(reconnections_, total);
}

Snapshot ReadCounters::snapshot(TimePoint now, bool withTags) const {
    using Seconds = std::chrono::duration<double>;
    Snapshot s;
    s.start = start_;
    s.now = std::max(now, latest_);
    s.rounds = rounds_;
    s.failedRounds = failedRounds_;
    s.reads = reads_;
    s.distinctTags = distinct_;
    s.reconnections = reconnections_;
    const Clock::duration elapsed = s.now - start_;
    const double seconds = std::chrono::duration_cast<Seconds>(elapsed).count();
    // No elapsed time gives 0 instead of a division by zero; 300 reads in 60 s give 5.
    s.readsPerSecond = seconds > 0 ? static_cast<double>(reads_) / seconds : 0;
    s.fieldPerSecond10s = field_.perSecond(elapsed);
    if (withTags) {
        s.tags.reserve(tags_.size());
        for (const Tag& tag : tags_) {
            s.tags.push_back(tag.stats);
            s.tags.back().perSecond10s = tag.rate.perSecond(elapsed);
        }
    }
    return s;
}

} // namespace vq::reads
