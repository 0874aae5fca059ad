// What a resume decides from the journal alone, for a tag that comes back into the field after
// the run was killed at each point of its commissioning; and which serials are free.
#include "commission/commissioner.h"
#include "commission/run_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

using namespace vq::commission;

namespace {

constexpr const char* kTid = "E2806894200091A2168ECA38";
constexpr const char* kOther = "E28068942000754E521C1E11";
constexpr const char* kOld = "E28068942222730559E97813";
constexpr const char* kNew = "3034257BF7194E40000003E8"; // serial 1000's EPC

Event tagEvent(Step step, std::uint64_t serial = 1000, const char* tid = kTid,
               const char* epc = kNew) {
    Event e;
    e.step = step;
    e.serial = serial;
    e.tid = tid;
    e.epc = epc;
    e.result = "ok";
    if (step == Step::Writing) {
        e.oldEpc = kOld;
    }
    return e;
}

// Serial 1000's EPC and the next ones of the template.
std::string epcOf(std::uint64_t serial) {
    static const std::string base = "3034257BF7194E4000000";
    char tail[4];
    std::snprintf(tail, sizeof tail, "%03llX", static_cast<unsigned long long>(serial));
    return base + tail;
}

RunState stateAfter(const std::vector<Event>& events) {
    RunState s(1000, 3);
    for (const Event& e : events) {
        s.apply(e);
    }
    return s;
}

// Every point a kill can hit, by the journal it leaves, and what the tag holds when it is back.
TEST(RunState, DecisionForATagBackAfterAKill) {
    const Event writing = tagEvent(Step::Writing);
    const Event written = tagEvent(Step::Written);
    const Event verified = tagEvent(Step::Verified);
    const Event done = tagEvent(Step::Done);
    struct Row {
        const char* killed;
        std::vector<Event> journal;
        const char* holds;
        Action action;
    };
    const Row rows[] = {
        // Before the "writing" line was on disk: the journal does not know the tag.
        {"before writing", {}, kOld, Action::New},
        // After it, before or during the write: the tag tells whether the write happened.
        {"before the write", {writing}, kOld, Action::Release},
        {"after the write", {writing}, kNew, Action::ConfirmWrite},
        // After the "written" line: read back (and lock).
        {"during verify", {writing, written}, kNew, Action::Verify},
        {"during lock", {writing, written, verified}, kNew, Action::Lock},
        // Someone changed the tag meanwhile: the serial cannot be vouched for.
        {"written, EPC gone", {writing, written}, kOld, Action::Retire},
        {"verified, EPC gone", {writing, written, verified}, kOld, Action::Retire},
        // Done: never written again, whatever it holds.
        {"after done", {writing, written, done}, kNew, Action::Skip},
        {"done, rewritten since", {writing, written, done}, kOld, Action::Skip},
    };
    for (const Row& row : rows) {
        const RunState s = stateAfter(row.journal);
        const Decision d = s.decide({kTid, row.holds});
        EXPECT_EQ(d.action, row.action) << row.killed;
        if (row.action != Action::New) {
            EXPECT_EQ(d.serial, 1000u) << row.killed;
        }
        // Another tag is new, and never gets a serial that may be in this one.
        EXPECT_EQ(s.decide({kOther, kOld}).action, Action::New) << row.killed;
        EXPECT_EQ(s.nextFreeSerial(), row.journal.empty() ? 1000u : 1001u) << row.killed;
    }
}

TEST(RunState, ReleasedSerialsComeBackRetiredOnesNever) {
    Event released = tagEvent(Step::Released);
    RunState s = stateAfter({tagEvent(Step::Writing), released});
    EXPECT_EQ(s.record(1000).state, SerialState::Free);
    EXPECT_EQ(s.nextFreeSerial(), 1000u);
    EXPECT_EQ(s.decide({kTid, kOld}).action, Action::New);

    s.apply(tagEvent(Step::Writing, 1000));
    s.apply(tagEvent(Step::Retired, 1000, kOther));
    s.apply(tagEvent(Step::Writing, 1001, kTid, "3034257BF7194E40000003E9"));
    s.apply(tagEvent(Step::Done, 1001, kTid, "3034257BF7194E40000003E9"));
    EXPECT_EQ(s.record(1000).state, SerialState::Retired);
    EXPECT_EQ(s.retired(), std::vector<std::uint64_t>{1000});
    EXPECT_EQ(s.nextFreeSerial(), 1002u);
    EXPECT_EQ(s.doneCount(), 1u);
    EXPECT_TRUE(s.isDoneEpc("3034257BF7194E40000003E9"));
    s.apply(tagEvent(Step::Writing, 1002, kOther, "3034257BF7194E40000003EA"));
    EXPECT_EQ(s.unfinished(), std::vector<std::uint64_t>{1002});
    EXPECT_EQ(s.nextFreeSerial(), 1003u) << "the retired serial moved the end one on";
    s.apply(tagEvent(Step::Writing, 1003, kOther, "3034257BF7194E40000003EB"));
    EXPECT_FALSE(s.nextFreeSerial()) << "3 serials and the retired one are given";
}

TEST(RunState, ATagThatFailsTooOftenIsLeftAlone) {
    RunState s = stateAfter({tagEvent(Step::Writing)});
    for (int i = 0; i < RunState::kMostFailuresPerTag; ++i) {
        EXPECT_NE(s.decide({kTid, kNew}).action, Action::Skip) << i;
        s.apply(tagEvent(Step::Failed));
    }
    EXPECT_EQ(s.decide({kTid, kNew}).action, Action::Skip);
    EXPECT_EQ(s.failuresOf(kTid), RunState::kMostFailuresPerTag);
    EXPECT_EQ(s.decide({kOther, kOld}).action, Action::New);
}

TEST(RunState, AJournalIsTakenUpOnlyWithItsOwnSettings) {
    const RunSettings settings{"urn:epc:tag:sgtin-96:1.0614141.812345.{serial}", 1000, 3, true, {}};
    Event run;
    run.step = Step::Run;
    run.result = "started";
    run.run = settings;
    const auto ok = stateOfJournal({run, tagEvent(Step::Writing)}, settings, epcOf);
    ASSERT_TRUE(std::holds_alternative<RunState>(ok)) << std::get<std::string>(ok);
    EXPECT_EQ(std::get<RunState>(ok).record(1000).state, SerialState::InDoubt);
    EXPECT_TRUE(std::holds_alternative<RunState>(stateOfJournal({}, settings, epcOf)));

    const std::pair<RunSettings, const char*> others[] = {
        {{"urn:epc:tag:sgtin-96:1.0614141.812346.{serial}", 1000, 3, true, {}}, "--tag-uri"},
        {{settings.tagTemplate, 1001, 3, true, {}}, "--serial-start 1000, not 1001"},
        {{settings.tagTemplate, 1000, 4, true, {}}, "--count 3, not 4"},
        {{settings.tagTemplate, 1000, 3, false, {}}, "begun with --lock"},
        {{settings.tagTemplate, 1000, 3, true, "ABCD"}, "--user-data (none), not ABCD"},
    };
    for (const auto& [other, named] : others) {
        const auto refused = stateOfJournal({run}, other, epcOf);
        ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << named;
        EXPECT_NE(std::get<std::string>(refused).find(named), std::string::npos)
            << std::get<std::string>(refused);
    }
    EXPECT_TRUE(std::holds_alternative<std::string>(
        stateOfJournal({tagEvent(Step::Writing)}, settings, epcOf)))
        << "a journal begins with its run line";
    EXPECT_TRUE(std::holds_alternative<std::string>(
        stateOfJournal({run, tagEvent(Step::Writing, 1003)}, settings, epcOf)))
        << "serial 1003 is not one of 1000 to 1002";
}

// Every line is checked against the run line and the lines before it: a line that names another
// item's EPC, or a step its serial's tag never reached, refuses the journal with its number.
TEST(RunState, AJournalLineThatDoesNotFollowIsRefusedWithItsNumber) {
    for (const bool lock : {false, true}) {
        const RunSettings settings{
            "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}", 1000, 3, lock, {}};
        Event run;
        run.step = Step::Run;
        run.result = "started";
        run.run = settings;
        const Event writing = tagEvent(Step::Writing);
        const Event written = tagEvent(Step::Written);
        const Event verified = tagEvent(Step::Verified);
        const Event done = tagEvent(Step::Done);
        const std::vector<Event> good =
            lock ? std::vector<Event>{run, writing, written, verified, done}
                 : std::vector<Event>{run, writing, written, done};
        const auto ok = stateOfJournal(good, settings, epcOf);
        ASSERT_TRUE(std::holds_alternative<RunState>(ok)) << std::get<std::string>(ok);
        EXPECT_EQ(std::get<RunState>(ok).doneCount(), 1u);

        Event resumedOther = run;
        resumedOther.run->count = 4;
        struct Row {
            std::vector<Event> journal;
            const char* why;
        };
        const Row rows[] = {
            // Another item's GTIN under serial 1000.
            {{run, tagEvent(Step::Writing, 1000, kTid,
                            "3034257BF7194E8000000"
                            "3E8")},
             "line 2: EPC 3034257BF7194E80000003E8 is not the EPC of serial 1000"},
            {{run, writing, tagEvent(Step::Written, 1000, kTid, epcOf(1001).c_str())},
             "line 3: EPC"},
            // Done without a write of that tag.
            {{run, done}, "line 2: a done line for serial 1000"},
            {{run, writing, tagEvent(Step::Written, 1000, kOther)}, "line 3: a written line"},
            {{run, writing, written, tagEvent(Step::Done, 1000, kOther)}, "line 4: a done line"},
            {{run, writing, tagEvent(Step::Done)}, "line 3: a done line"},
            {{run, verified}, "line 2: a verified line"},
            {{run, tagEvent(Step::Released)}, "line 2: a released line"},
            {{run, tagEvent(Step::Failed)}, "line 2: a failed line"},
            // A serial given twice, or after it was settled.
            {{run, writing, writing}, "line 3: a writing line"},
            {{run, writing, tagEvent(Step::Retired), writing}, "line 4: a writing line"},
            {{run, writing, tagEvent(Step::Retired), tagEvent(Step::Retired)},
             "line 4: a retired line"},
            {{run, writing, resumedOther}, "line 3: a run line with other options"},
        };
        for (const Row& row : rows) {
            const auto refused = stateOfJournal(row.journal, settings, epcOf);
            ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << row.why;
            EXPECT_TRUE(std::get<std::string>(refused).starts_with(row.why))
                << std::get<std::string>(refused);
        }
        if (lock) {
            const auto unverified = stateOfJournal({run, writing, written, done}, settings, epcOf);
            ASSERT_TRUE(std::holds_alternative<std::string>(unverified));
            EXPECT_TRUE(std::get<std::string>(unverified).starts_with("line 4: a done line"));
        }
    }
}

} // namespace

// The packed state against a plain model of the same rules, over many serials whose tags come
// back, lose their serial, take another and get done: the TID a serial is bound to, the done
// EPCs and every record must agree, through the growth and the erasures of its indexes.
TEST(RunState, PackedRecordsAgreeWithAPlainModel) {
    constexpr std::uint64_t kStart = 500;
    constexpr std::uint64_t kSerials = 3000;
    RunState s(kStart, kSerials);
    std::map<std::uint64_t, SerialRecord> records;
    std::map<std::string, std::uint64_t> bound;
    std::set<std::string> doneEpcs;
    const auto tidOf = [](unsigned n) {
        if (n % 7 == 0) {
            return "tag " + std::to_string(n); // a text that is no hex is kept as it is
        }
        char t[25];
        std::snprintf(t, sizeof t, "E2806894%016X", n);
        return std::string(t);
    };
    const auto epcOfSerial = [](std::uint64_t serial) {
        char e[25];
        std::snprintf(e, sizeof e, "30342%019llX", static_cast<unsigned long long>(serial));
        return std::string(e);
    };
    unsigned seed = 7;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 40000; ++i) {
        const std::uint64_t serial = kStart + next(kSerials);
        SerialRecord& r = records[serial];
        if (r.state == SerialState::Done) {
            continue;
        }
        Event e;
        e.serial = serial;
        e.epc = epcOfSerial(serial);
        e.tid = r.state == SerialState::Free || next(4) == 0 ? tidOf(next(900)) : r.tid;
        const Step steps[] = {Step::Writing, Step::Written,  Step::Verified,
                              Step::Done,    Step::Released, Step::Retired};
        e.step = steps[next(6)];
        s.apply(e);
        if (r.state != SerialState::Free && bound.contains(r.tid) && bound[r.tid] == serial) {
            bound.erase(r.tid);
        }
        const SerialState state = e.step == Step::Writing    ? SerialState::InDoubt
                                  : e.step == Step::Written  ? SerialState::Written
                                  : e.step == Step::Verified ? SerialState::Verified
                                  : e.step == Step::Done     ? SerialState::Done
                                  : e.step == Step::Retired  ? SerialState::Retired
                                                             : SerialState::Free;
        r = state == SerialState::Free ? SerialRecord{} : SerialRecord{state, e.epc, e.tid};
        if (state != SerialState::Free && state != SerialState::Retired) {
            bound[e.tid] = serial;
        }
        if (state == SerialState::Done) {
            doneEpcs.insert(e.epc);
        }
    }
    for (const auto& [serial, r] : records) {
        const SerialRecord got = s.record(serial);
        ASSERT_EQ(got.state, r.state) << serial;
        ASSERT_EQ(got.tid, r.tid) << serial;
        ASSERT_EQ(got.epc, r.epc) << serial;
        ASSERT_EQ(s.isDoneEpc(epcOfSerial(serial)), doneEpcs.contains(epcOfSerial(serial)))
            << serial;
    }
    for (unsigned n = 0; n < 900; ++n) {
        const std::string tid = tidOf(n);
        const Decision d = s.decide({tid, "E28068942222730559E97813"});
        if (!bound.contains(tid)) {
            ASSERT_FALSE(d.serial) << tid;
            continue;
        }
        ASSERT_EQ(d.serial, bound[tid]) << tid;
    }
}

// A count beyond what one run can number ends its serials there: a journal line past them is
// refused as no serial of the run instead of reaching the records.
TEST(RunState, SerialsEndWhereTheRecordsCanNoLongerNumberThem) {
    const RunState s(5, ~std::uint64_t{0});
    EXPECT_TRUE(s.isRunSerial(5 + RunState::kMostSerials - 1));
    EXPECT_FALSE(s.isRunSerial(5 + RunState::kMostSerials));
    const RunSettings settings{
        "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}", 5, ~std::uint64_t{0} >> 1, false, {}};
    JournalCheck check(settings, [](std::uint64_t) { return std::string(kNew); });
    Event run;
    run.run = settings;
    ASSERT_FALSE(check.add(run, 1));
    const auto why = check.add(tagEvent(Step::Writing, 5 + RunState::kMostSerials), 2);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("is not one of this run's"), std::string::npos) << *why;
}
