// What a resume decides from the journal alone, for a tag that comes back into the field after
// the run was killed at each point of its commissioning; and which serials are free.
#include "commission/commissioner.h"
#include "commission/run_state.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(s.nextFreeSerial()) << "all three serials are given";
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
    const RunSettings settings{"urn:epc:tag:sgtin-96:1.0614141.812345.{serial}", 1000, 3, true};
    Event run;
    run.step = Step::Run;
    run.result = "started";
    run.run = settings;
    const auto ok = stateOfJournal({run, tagEvent(Step::Writing)}, settings);
    ASSERT_TRUE(std::holds_alternative<RunState>(ok)) << std::get<std::string>(ok);
    EXPECT_EQ(std::get<RunState>(ok).record(1000).state, SerialState::InDoubt);
    EXPECT_TRUE(std::holds_alternative<RunState>(stateOfJournal({}, settings)));

    const std::pair<RunSettings, const char*> others[] = {
        {{"urn:epc:tag:sgtin-96:1.0614141.812346.{serial}", 1000, 3, true}, "--tag-uri"},
        {{settings.tagTemplate, 1001, 3, true}, "--serial-start 1000, not 1001"},
        {{settings.tagTemplate, 1000, 4, true}, "--count 3, not 4"},
        {{settings.tagTemplate, 1000, 3, false}, "begun with --lock"},
    };
    for (const auto& [other, named] : others) {
        const auto refused = stateOfJournal({run}, other);
        ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << named;
        EXPECT_NE(std::get<std::string>(refused).find(named), std::string::npos)
            << std::get<std::string>(refused);
    }
    EXPECT_TRUE(
        std::holds_alternative<std::string>(stateOfJournal({tagEvent(Step::Writing)}, settings)))
        << "a journal begins with its run line";
    EXPECT_TRUE(std::holds_alternative<std::string>(
        stateOfJournal({run, tagEvent(Step::Writing, 1003)}, settings)))
        << "serial 1003 is not one of 1000 to 1002";
}

} // namespace
