#include "reads/event_sinks.h"
#include "reads/event_text.h"
#include "reads/presence_tracker.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace testing;

// A round at kT0 + at with these EPCs; failed rounds read nothing.
Round roundAt(Clock::duration at, std::vector<std::string> epcs, bool failed = false) {
    Round r;
    r.time = kT0 + at;
    r.com = 3;
    r.failed = failed;
    int index = 0;
    for (auto& epc : epcs) {
        r.reads.push_back({r.time, 1, ++index, std::move(epc), {}, 3});
    }
    return r;
}

struct Seen {
    std::string event, epc, reason;
    TimePoint time;
    std::uint64_t reads;
};

class PresenceTest : public ::testing::Test {
protected:
    PresenceSettings settings() {
        PresenceSettings s;
        s.departAfter = 5s;
        s.runId = "run7";
        s.com = 3;
        s.device = "/dev/ttyUSB2";
        return s;
    }
    // Feeds rounds every `step` from `from` to `to` (inclusive) with these EPCs.
    void rounds(Clock::duration from, Clock::duration to, Clock::duration step,
                const std::vector<std::string>& epcs, bool failed = false) {
        for (auto at = from; at <= to; at += step) {
            tracker.addRound(roundAt(at, epcs, failed), out);
        }
    }
    std::vector<Seen> seen() const {
        std::vector<Seen> s;
        for (const TagEvent& e : out) {
            s.push_back({std::string(eventName(e.kind)), e.epc, std::string(reasonName(e.reason)),
                         e.time, e.reads});
        }
        return s;
    }

    PresenceTracker tracker{settings()};
    std::vector<TagEvent> out;
};

TEST_F(PresenceTest, ATagArrivesOnceAndDepartsAtTheFirstRoundPastDepartAfter) {
    rounds(0s, 2s, 200ms, {"AA", "BB"});
    rounds(2200ms, 10s, 200ms, {"BB"});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, EventKind::Arrived);
    EXPECT_EQ(out[0].epc, "AA");
    EXPECT_EQ(out[1].epc, "BB");
    EXPECT_EQ(out[0].reads, 1u);
    const TagEvent& gone = out[2];
    EXPECT_EQ(gone.kind, EventKind::Departed);
    EXPECT_EQ(gone.epc, "AA");
    EXPECT_EQ(gone.reason, DepartReason::Absent);
    EXPECT_EQ(gone.firstSeen, kT0);
    EXPECT_EQ(gone.lastSeen, kT0 + 2s);
    EXPECT_EQ(gone.reads, 11u);
    // Last read at 2 s, depart-after 5 s: the round at 7 s is the first that finds it overdue.
    EXPECT_EQ(gone.time, kT0 + 7s);
    EXPECT_EQ(gone.com, 3);
    EXPECT_EQ(gone.device, "/dev/ttyUSB2");

    tracker.finish(kT0 + 11s, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].epc, "BB");
    EXPECT_EQ(out[3].reason, DepartReason::End);
    EXPECT_EQ(out[3].time, kT0 + 11s);
    EXPECT_EQ(tracker.counts().present, 0u);
}

TEST_F(PresenceTest, ADepartureIsAtMostOneRoundLateWhateverTheRoundLength) {
    // Rounds of 3 s: the tag, last read at 0, is overdue at 5 s and found at the round of 6 s.
    tracker.addRound(roundAt(0s, {"AA"}), out);
    rounds(3s, 9s, 3s, {});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].time, kT0 + 6s);
}

TEST_F(PresenceTest, ATagThatComesBackAfterDepartingArrivesAgainWithNewIds) {
    rounds(0s, 1s, 500ms, {"AA"});
    rounds(1500ms, 7s, 500ms, {});
    rounds(7500ms, 8s, 500ms, {"AA"});
    const auto s = seen();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].event, "arrived");
    EXPECT_EQ(s[1].event, "departed");
    EXPECT_EQ(s[2].event, "arrived");
    EXPECT_EQ(out[2].firstSeen, kT0 + 7500ms);
    EXPECT_EQ(out[2].reads, 1u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].id, "run7-" + std::to_string(i + 1));
        ids.insert(out[i].id);
    }
    EXPECT_EQ(ids.size(), out.size());
}

TEST_F(PresenceTest, FailedRoundsAreNoAbsence) {
    // Read until 1 s, the reader lost from 1.2 s to 60 s: nobody departs meanwhile. Back at
    // 60.2 s without the tag, it departs once successful rounds cover its 5 s: neither the time
    // up to the first failed round nor that up to the first round back counts.
    rounds(0s, 1s, 200ms, {"AA"});
    rounds(1200ms, 60s, 200ms, {}, true);
    EXPECT_EQ(out.size(), 1u);
    rounds(60200ms, 70s, 200ms, {});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].kind, EventKind::Departed);
    EXPECT_EQ(out[1].time, kT0 + 65200ms);
    EXPECT_EQ(out[1].lastSeen, kT0 + 1s);

    // A tag still there when the reader comes back does not depart at all.
    PresenceTracker again(settings());
    std::vector<TagEvent> events;
    for (auto at = 0ms; at <= 1000ms; at += 200ms) {
        again.addRound(roundAt(at, {"BB"}), events);
    }
    for (auto at = 1200ms; at <= 30000ms; at += 200ms) {
        again.addRound(roundAt(at, {}, true), events);
    }
    for (auto at = 30200ms; at <= 40000ms; at += 200ms) {
        again.addRound(roundAt(at, {"BB"}), events);
    }
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(PresenceTest, PastMaxTagsTheTagSeenLongestAgoIsEvictedAndCounted) {
    PresenceSettings s = settings();
    s.maxTags = 2;
    PresenceTracker small(s);
    std::vector<TagEvent> events;
    small.addRound(roundAt(0s, {"AA"}), events);
    small.addRound(roundAt(1s, {"BB"}), events);
    small.addRound(roundAt(2s, {"AA"}), events); // BB is now the one seen longest ago
    small.addRound(roundAt(3s, {"CC"}), events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].kind, EventKind::Departed);
    EXPECT_EQ(events[2].epc, "BB");
    EXPECT_EQ(events[2].reason, DepartReason::Evicted);
    EXPECT_EQ(events[3].kind, EventKind::Arrived);
    EXPECT_EQ(events[3].epc, "CC");
    EXPECT_EQ(small.counts().evictions, 1u);
    EXPECT_EQ(small.counts().present, 2u);

    // More new tags in one round than the bound: each arrival still precedes its departure.
    small.addRound(roundAt(4s, {"D1", "D2", "D3"}), events);
    std::set<std::string> arrived;
    for (const TagEvent& e : events) {
        if (e.kind == EventKind::Arrived) {
            EXPECT_TRUE(arrived.insert(e.epc).second) << e.epc;
        } else {
            EXPECT_TRUE(arrived.contains(e.epc)) << e.epc << " departed before it arrived";
        }
    }
    EXPECT_EQ(small.counts().present, 2u);
    EXPECT_EQ(small.counts().evictions, 4u);
}

TEST_F(PresenceTest, IntervalLinesGiveEachPresentTagItsReadsOfTheInterval) {
    PresenceSettings s = settings();
    s.interval = 2s;
    PresenceTracker summary(s);
    std::vector<TagEvent> events;
    for (auto at = 0ms; at < 4000ms; at += 500ms) {
        summary.addRound(roundAt(at, at < 1000ms ? std::vector<std::string>{"AA", "BB"}
                                                 : std::vector<std::string>{"BB"}),
                         events);
    }
    // Rounds at 0, 0.5, ..., 3.5 s: the interval from 0 to 2 s holds the rounds before 2 s, and
    // the round of 2 s, the first past it, writes its lines before its own events.
    std::vector<std::string> lines;
    for (const TagEvent& e : events) {
        if (e.kind == EventKind::Interval) {
            lines.push_back(e.epc + " " + std::to_string(e.reads));
            EXPECT_EQ(e.time, kT0 + 2s);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"AA 2", "BB 4"}));
    summary.addRound(roundAt(4s, {"BB"}), events);
    EXPECT_EQ(events.back().kind, EventKind::Interval);
    EXPECT_EQ(events.back().epc, "BB");
    EXPECT_EQ(events.back().reads, 4u); // 2, 2.5, 3 and 3.5 s
    EXPECT_EQ(events.back().time, kT0 + 4s);
    EXPECT_EQ(events.back().firstSeen, kT0);
}

TEST(EventText, EveryFormatCarriesTheSameFields) {
    TagEvent e;
    e.id = "9f2c-12";
    e.kind = EventKind::Departed;
    e.time = kT0 + 7s;
    e.epc = "300833B2DDD9014000000001";
    e.uri = "urn:epc:id:sgtin:0614141.812345.1";
    e.com = 3;
    e.device = "/dev/ttyUSB0";
    e.firstSeen = kT0;
    e.lastSeen = kT0 + 2s + 5ms;
    e.reads = 17;
    e.reason = DepartReason::Absent;
    EXPECT_EQ(eventJson(e, true),
              R"({"id":"9f2c-12","event":"departed","time":"2026-12-15T21:04:12.000Z",)"
              R"("epc":"300833B2DDD9014000000001","port":3,"device":"/dev/ttyUSB0",)"
              R"("first_seen":"2026-12-15T21:04:05.000Z","last_seen":"2026-12-15T21:04:07.005Z",)"
              R"("reads":17,"reason":"absent","uri":"urn:epc:id:sgtin:0614141.812345.1"})");
    std::string csv = eventCsvHeader(false);
    appendEventCsv(csv, e, false);
    EXPECT_EQ(csv, "id,event,time,epc,port,device,first_seen,last_seen,reads,reason\n"
                   "9f2c-12,departed,2026-12-15T21:04:12.000Z,300833B2DDD9014000000001,3,"
                   "/dev/ttyUSB0,2026-12-15T21:04:05.000Z,2026-12-15T21:04:07.005Z,17,absent\n");
    std::string text;
    appendEventText(text, e, false);
    EXPECT_EQ(text, "2026-12-15T21:04:12.000Z departed 300833B2DDD9014000000001 port=3 "
                    "device=/dev/ttyUSB0 first_seen=2026-12-15T21:04:05.000Z "
                    "last_seen=2026-12-15T21:04:07.005Z reads=17 reason=absent id=9f2c-12\n");

    // An arrival has no reason; an unknown device is null.
    e.kind = EventKind::Arrived;
    e.reason = DepartReason::None;
    e.device.clear();
    EXPECT_EQ(eventJson(e, false),
              R"({"id":"9f2c-12","event":"arrived","time":"2026-12-15T21:04:12.000Z",)"
              R"("epc":"300833B2DDD9014000000001","port":3,"device":null,)"
              R"("first_seen":"2026-12-15T21:04:05.000Z","last_seen":"2026-12-15T21:04:07.005Z",)"
              R"("reads":17})");
}

TEST(PresenceSinkTest, EveryConsumerGetsTheSameEventsAndTheEndDepartsEveryone) {
    struct Recorder : EventConsumer {
        std::vector<std::string> ids;
        void events(std::span<const TagEvent> events) override {
            for (const TagEvent& e : events) {
                ids.push_back(e.id + " " + std::string(eventName(e.kind)));
            }
        }
    } a, b;
    PresenceSettings s;
    s.runId = "r";
    PresenceSink sink(s);
    sink.addConsumer(a);
    sink.addConsumer(b);
    EXPECT_EQ(sink.round(roundAt(0s, {"AA", "AA", "BB"})), 3u);
    Snapshot last;
    last.now = kT0 + 1s;
    sink.finish(last);
    EXPECT_EQ(a.ids, (std::vector<std::string>{"r-1 arrived", "r-2 arrived", "r-3 departed",
                                               "r-4 departed"}));
    EXPECT_EQ(a.ids, b.ids);
    EXPECT_EQ(presenceSummary(sink.counts()), "2 arrived, 2 departed (0 evicted), 0 present");
}

} // namespace
} // namespace vq::reads
