// The counts every consumer of the reads shares: one set per stream, so that the text summary,
// the live table and the exit summary all show the same figures.
#pragma once

#include "reads/read_event.h"
#include "reads/sliding_rate.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace vq::reads {

struct TagStats {
    std::string epc; // upper-case hex
    std::string uri; // empty unless decoding is on
    std::uint64_t reads = 0;
    TimePoint firstSeen;
    TimePoint lastSeen;
    double perSecond10s = 0; // reads/s over the last ten seconds
    bool departed = false;   // the live table: the tag departed a moment ago (DepartedMarks)
};

struct Snapshot {
    TimePoint start;
    TimePoint now;
    std::uint64_t rounds = 0; // failed ones included
    std::uint64_t failedRounds = 0;
    std::uint64_t reads = 0;
    std::uint64_t distinctTags = 0; // a forgotten tag seen again counts again (kTagsKept)
    std::uint64_t reconnections = 0;
    double readsPerSecond = 0;    // over the whole run
    double fieldPerSecond10s = 0; // every tag together, over the last ten seconds
    std::vector<TagStats> tags;   // those kept, in the order first seen; empty unless asked for

    Clock::duration elapsed() const { return now - start; }
};

class ReadCounters {
public:
    // The tags whose counts are kept: a run of months at a busy portal sees millions of EPCs, and
    // each kept tag costs some 350 bytes (bench_reads). When a new tag would pass the bound, the
    // half seen longest ago is forgotten; a forgotten tag that comes back starts again from its
    // next read and counts once more among the distinct tags.
    static constexpr std::size_t kTagsKept = 100000;

    explicit ReadCounters(TimePoint start, std::size_t tagsKept = kTagsKept);

    void countRound(TimePoint t, bool failed);
    // Counts one read of `epc` and gives its tag's counts, valid until the next countRead: reads
    // is 1 when the tag was not among those kept (new, or forgotten), the moment to set its URI.
    TagStats& countRead(TimePoint t, const std::string& epc);
    // The counts of a kept tag, or null.
    const TagStats* find(const std::string& epc) const;
    // The driver counts reconnections of a port from its opening; the stream takes its total.
    void setReconnections(std::uint64_t total);

    Snapshot snapshot(TimePoint now, bool withTags) const;

private:
    struct Tag {
        TagStats stats;
        SlidingRate rate;
    };
    // A clock stepped back (NTP, an operator) must not move reads out of the rate windows, so
    // the counters never go back in time, while the events keep the clock's own stamps.
    Clock::duration sinceStart(TimePoint t);
    void forgetLongestUnseen();

    TimePoint start_;
    TimePoint latest_;
    std::uint64_t rounds_ = 0;
    std::uint64_t failedRounds_ = 0;
    std::uint64_t reads_ = 0;
    std::uint64_t reconnections_ = 0;
    std::uint64_t distinct_ = 0;
    std::size_t tagsKept_;
    SlidingRate field_;
    std::deque<Tag> tags_; // grows without the slack and the copies of a vector

    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace vq::reads
