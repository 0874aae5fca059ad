/*
 * Drives one LLRP reader through whole client sessions, with a fake clock and fake device
 * operations in place of time and hardware. Requests go in as encoded bytes, and what comes out is
 * encoded and decoded again before it is checked, so the message codec is exercised along with the
 * reader. Time moves when a test steps the reader in a loop; the fake device supplies tags, losses
 * and scripted answers and records the calls it got. The helpers then sort the output into
 * response statuses, events and tag reports. Within a test the steps build on each other: ROSpecs,
 * AccessSpecs and settings stay in the reader until they are deleted or reset.
 */
#include "llrp_fixtures.h"

#include <gtest/gtest.h>

#include <set>

// ROSpecShape is written with designated initializers, the rest of its fields keep their
// defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace vq::llrp;
using namespace vq::llrp::test;

namespace {

// Holds a reader that already has a client. A test sends requests with ask() or expectOk(), lets
// time pass with run(), and picks the output apart with statusOf(), events() and tags(). Those
// helpers drain the reader, so output that a caller ignores is gone for the later checks.
class LlrpReader : public ::testing::Test {
protected:
    // The declaration order matters: ops is built with the clock, and reader with both, so clock
    // must come first and reader last.
    FakeClock clock;
    FakeOps ops{clock};
    Reader reader{ops, clock, ReaderIdentity{}};
    // Raised before each request, so the first one goes out as 101. statusOf() compares against
    // the latest value.
    std::uint32_t nextId = 100;

    void SetUp() override {
        // Two 96-bit EPCs and one of 4 bytes, so that both ways of reporting an EPC occur in
        // ordinary runs.
        ops.field = {epc96(1), epc96(2), {0x30, 0x00, 0x11, 0x22}};
        reader.clientConnected();
        const auto hello = reader.takeOutput();
        // Connecting must give exactly one message. It is taken out here so that it does not turn
        // up in the first answer of a test.
        ASSERT_EQ(hello.size(), 1u);
    }

    // Sends a request; returns everything the reader answered, each re-decoded from its bytes.
    std::vector<Message> ask(Param body) {
        reader.receive(encode(Message{kVersion, ++nextId, std::move(body)}));
        return drain();
    }
    std::vector<Message> drain() {
        std::vector<Message> r;
        for (const Message& m : reader.takeOutput()) {
            // The round trip through bytes makes each outgoing message prove that it can be
            // encoded and is well formed: a field missing or out of place shows up as a decode
            // fault here, whichever test caused it.
            Decoded d = decode(encode(m));
            EXPECT_TRUE(d.fault.ok()) << messageName(m.type()) << ": " << d.fault.text;
            r.push_back(std::move(d.message));
        }
        return r;
    }
    // The status of the response to the last request (events may come beside it).
    const Param& statusOf(const std::vector<Message>& out, std::uint16_t type) {
        // Static because a reference to it is returned when there is no response or no status in
        // it. In the other case the reference points into out, so the caller must keep that vector
        // alive while using the status.
        static const Param none;
        const Message* found = nullptr;
        for (const Message& m : out) {
            if (m.type() == type) {
                // A request must be answered once. A second response of the same type fails the
                // test, and the later one is then the one examined.
                EXPECT_EQ(found, nullptr) << "two " << messageName(type);
                found = &m;
            }
        }
        EXPECT_NE(found, nullptr) << "no " << messageName(type);
        if (found == nullptr) {
            return none;
        }
        // The response must carry the ID of its request. Since nextId is that of the last request,
        // statusOf() has to be called before the next ask().
        EXPECT_EQ(found->id, nextId);
        const Param* st = found->body.sub(par::LLRPStatus);
        return st != nullptr ? *st : none;
    }
    void expectOk(Param body, std::uint16_t response) {
        const auto out = ask(std::move(body));
        // Looks at the status only; events that came beside the response are dropped with out. A
        // test that needs them calls ask() itself.
        EXPECT_EQ(statusOf(out, response).num(0), status::M_Success)
            << statusOf(out, response).fields[1].str();
    }
    void addAndEnable(const ROSpecShape& s) {
        // A ROSpec is added in the Disabled state and has to be enabled before it can start. With
        // an immediate or periodic start trigger, enabling is also what sets it going.
        expectOk(Param(msg::AddROSpec, {}, {roSpec(s)}), msg::AddROSpecResponse);
        expectOk(Param(msg::EnableROSpec, {s.id}), msg::EnableROSpecResponse);
    }
    // Steps until the clock passes ms more, collecting the output.
    std::vector<Message> run(int ms) {
        const Micros end = clock.now + Micros(ms * 1000);
        std::vector<Message> out;
        // The clock is shared with the fake device, so it may move during step() as well as at the
        // end of the loop. The bound is therefore checked against the clock and not by counting
        // turns, and the last turn may overshoot end a little.
        while (clock.now < end) {
            const auto next = reader.step();
            auto got = drain();
            out.insert(out.end(), got.begin(), got.end());
            // step() says how long it can wait, or nothing at all. Both an empty answer and a wait
            // below 1 ms advance the clock by 1 ms, since a wait of zero would otherwise keep the
            // loop at the same instant for ever.
            clock.now += std::max(next.value_or(Micros(1000)), Micros(1000));
        }
        return out;
    }
    static std::vector<const Param*> tags(const std::vector<Message>& out) {
        // The pointers lead into the messages of out and are valid as long as that vector lives
        // unchanged. Tags from several reports are strung together in the order sent, so one tag
        // can occur many times.
        std::vector<const Param*> t;
        for (const Message& m : out) {
            if (m.type() == msg::ROAccessReport) {
                for (const Param* p : m.body.all(par::TagReportData)) {
                    t.push_back(p);
                }
            }
        }
        return t;
    }
    static std::vector<std::uint8_t> epcOf(const Param& tag) {
        // A tag carries its EPC either as EPC96 or as EPCData; the bytes are the first field in
        // both, which lets the tests compare them alike.
        if (const Param* e = tag.sub(par::EPC96)) {
            return e->fields[0].bytes;
        }
        return tag.sub(par::EPCData)->fields[0].bytes;
    }
    static std::vector<std::uint64_t> events(const std::vector<Message>& out, std::uint16_t type) {
        // Collects the first field of each event of the given type, in order. For ROSpecEvent this
        // is 0 for a start and 1 for an end, so a run that has finished reads {0, 1}. For
        // exceptions the tests use only the number of entries.
        std::vector<std::uint64_t> e;
        for (const Message& m : out) {
            if (m.type() != msg::ReaderEventNotification) {
                continue;
            }
            if (const Param* p = m.body.sub(par::ReaderEventNotificationData)->sub(type)) {
                e.push_back(p->num(0));
            }
        }
        return e;
    }
};

} // namespace

TEST_F(LlrpReader, ClientFlowReportsEveryTagWithTheSelectedFields) {
    // ID 0 stands for all ROSpecs, so this succeeds although none has been added yet.
    expectOk(Param(msg::DeleteROSpec, {0}), msg::DeleteROSpecResponse);
    // The 1 asks for a reset to the factory defaults, with no other settings in the message.
    expectOk(Param(msg::SetReaderConfig, {1}), msg::SetReaderConfigResponse);
    ROSpecShape s;
    // The flags are in the order of the report fields: ROSpecID, SpecIndex,
    // InventoryParameterSpecID, AntennaID, ChannelIndex, PeakRSSI, first seen, last seen, seen
    // count, AccessSpecID.
    s.selector = {1, 1, 1, 1, 1, 1, 1, 0, 1, 0}; // ChannelIndex and PeakRSSI asked, last seen not
    addAndEnable(s);
    const auto started = ask(Param(msg::StartROSpec, {1}));
    // The response comes first and the start event after it, in the same batch, before the clock
    // has moved.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].type(), msg::StartROSpecResponse);
    EXPECT_EQ(events(started, par::ROSpecEvent), std::vector<std::uint64_t>{val::StartOfROSpec});
    const auto out = run(100);
    const auto t = tags(out);
    ASSERT_FALSE(t.empty());
    // The tags stay in the field for many rounds and are reported again and again. The set folds
    // the repeats, leaving the three distinct EPCs to compare.
    std::set<std::vector<std::uint8_t>> epcs;
    for (const Param* tag : t) {
        epcs.insert(epcOf(*tag));
        EXPECT_EQ(tag->sub(par::ROSpecID)->num(0), 1u);
        EXPECT_EQ(tag->sub(par::SpecIndex)->num(0), 1u);
        EXPECT_EQ(tag->sub(par::InventoryParameterSpecID)->num(0), 7u);
        EXPECT_EQ(tag->sub(par::AntennaID)->num(0), 1u);
        EXPECT_NE(tag->sub(par::FirstSeenTimestampUTC), nullptr);
        EXPECT_EQ(tag->sub(par::LastSeenTimestampUTC), nullptr);
        // Here each sighting is reported by itself, so the count stays 1. When reports are held
        // back the sightings add up instead, as the ReportTriggers test shows.
        EXPECT_EQ(tag->sub(par::TagSeenCount)->num(0), 1u);
        // Both fields were asked for, yet they must be left out rather than filled with an
        // invented value. A client has to cope with their absence.
        EXPECT_EQ(tag->sub(par::PeakRSSI), nullptr);
        EXPECT_EQ(tag->sub(par::ChannelIndex), nullptr);
    }
    EXPECT_EQ(epcs,
              (std::set<std::vector<std::uint8_t>>{epc96(1), epc96(2), {0x30, 0x00, 0x11, 0x22}}));
    // The short EPC goes as EPCData with its bit count, the 96-bit ones as EPC-96.
    for (const Param* tag : t) {
        if (const Param* d = tag->sub(par::EPCData)) {
            EXPECT_EQ(d->fields[0].bitCount, 32);
        }
    }
    const auto stopped = ask(Param(msg::StopROSpec, {1}));
    // The response leads and the end event follows, the same order as at the start.
    EXPECT_EQ(stopped[0].type(), msg::StopROSpecResponse);
    EXPECT_EQ(events(stopped, par::ROSpecEvent), std::vector<std::uint64_t>{val::EndOfROSpec});
    EXPECT_EQ(reader.roSpecStates().at(1), val::Inactive);
    const auto closed = ask(Param(msg::CloseConnection));
    EXPECT_EQ(statusOf(closed, msg::CloseConnectionResponse).num(0), status::M_Success);
    EXPECT_TRUE(reader.closeRequested());
}

// Each ROSpec the reader cannot run is refused with the field or parameter at fault.
TEST_F(LlrpReader, RefusedROSpecsNameTheirFault) {
    // A case starts from a valid ROSpec made by roSpec(shape). What the shape cannot express is
    // changed by edit, which is empty when not needed. path runs from the ROSpec down to the
    // parameter at fault, and field is the zero-based index of the bad field, empty when the
    // parameter as a whole is missing or unsupported.
    struct Case {
        const char* what;
        ROSpecShape shape;
        std::function<void(Param&)> edit;
        std::vector<std::uint16_t> path;
        std::uint16_t paramCode;
        std::optional<std::uint16_t> field;
    };
    // Each case differs from an acceptable ROSpec in one point, so the error can only come from
    // that point. In the edits subs[1] is the AISpec and subs[1].subs[1] its
    // InventoryParameterSpec, which ties them to the order in which roSpec() builds the tree.
    const std::vector<Case> cases = {
        {"antenna 2",
         {.antennas = {1, 2}},
         nullptr,
         {par::ROSpec, par::AISpec},
         status::P_FieldError,
         0},
        {"ROSpecID 0", {.id = 0}, nullptr, {par::ROSpec}, status::P_FieldError, 0},
        {"GPI start",
         {.start = val::StartGPI},
         nullptr,
         {par::ROSpec, par::ROBoundarySpec, par::ROSpecStartTrigger},
         status::P_FieldError,
         0},
        {"GPI stop",
         {.stop = val::StopGPI},
         nullptr,
         {par::ROSpec, par::ROBoundarySpec, par::ROSpecStopTrigger},
         status::P_FieldError,
         0},
        {"GPI AISpec stop",
         {.aiStop = val::AIStopGPI},
         nullptr,
         {par::ROSpec, par::AISpec, par::AISpecStopTrigger},
         status::P_FieldError,
         0},
        {"tag observation without its trigger",
         {.aiStop = val::AIStopTagObservation},
         nullptr,
         {par::ROSpec, par::AISpec, par::AISpecStopTrigger, par::TagObservationTrigger},
         status::P_MissingParameter,
         {}},
        {"N attempts observation",
         {.aiStop = val::AIStopTagObservation, .observation = {2, 5, 3, 0, 0}},
         nullptr,
         {par::ROSpec, par::AISpec, par::AISpecStopTrigger, par::TagObservationTrigger},
         status::P_FieldError,
         0},
        {"not Disabled",
         {},
         [](Param& p) { p.fields[2] = Value(val::Active); },
         {par::ROSpec},
         status::P_FieldError,
         2},
        {"ISO 18000-6B protocol",
         {},
         [](Param& p) { p.subs[1].subs[1].fields[1] = Value(2); },
         {par::ROSpec, par::AISpec, par::InventoryParameterSpec},
         status::P_FieldError,
         1},
        {"RF survey",
         {},
         [](Param& p) {
             // Inserted right behind the AISpec, since the specs of a ROSpec have to stand between
             // its boundary spec and its report spec.
             p.subs.insert(p.subs.begin() + 2,
                           Param(par::RFSurveySpec, {1, 902000, 928000},
                                 {Param(par::RFSurveySpecStopTrigger, {0, 0, 0})}));
         },
         {par::ROSpec, par::RFSurveySpec},
         status::P_UnsupportedParameter,
         {}},
        {"inventory filter",
         {},
         [](Param& p) {
             // A mask on bank 1 from bit 32 for 8 bits: the EPC starts there, after 16 bits of CRC
             // and 16 of protocol control, so this would select EPCs beginning with E2. It is well
             // formed and is refused as unsupported, not as a field error.
             Param cmd(
                 par::C1G2InventoryCommand, {0},
                 {Param(par::C1G2Filter, {0},
                        {Param(par::C1G2TagInventoryMask, {1, 32, Value::bits({0xE2}, 8)})})});
             p.subs[1].subs[1].add(Param(par::AntennaConfiguration, {1}, {cmd}));
         },
         {par::ROSpec, par::AISpec, par::InventoryParameterSpec, par::AntennaConfiguration,
          par::C1G2InventoryCommand, par::C1G2Filter},
         status::P_UnsupportedParameter,
         {}},
        {"power index 33",
         {},
         [](Param& p) {
             // The power table has 31 entries, numbered from 1, so 33 lies outside it. The error
             // names field 2, the power index.
             p.subs[1].subs[1].add(
                 Param(par::AntennaConfiguration, {1}, {Param(par::RFTransmitter, {1, 1, 33})}));
         },
         {par::ROSpec, par::AISpec, par::InventoryParameterSpec, par::AntennaConfiguration,
          par::RFTransmitter},
         status::P_FieldError,
         2},
        {"report trigger 3",
         {.reportTrigger = 3},
         nullptr,
         {par::ROSpec, par::ROReportSpec},
         status::P_FieldError,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Param p = roSpec(c.shape);
        if (c.edit) {
            c.edit(p);
        }
        const auto out = ask(Param(msg::AddROSpec, {}, {p}));
        const Param& st = statusOf(out, msg::AddROSpecResponse);
        EXPECT_EQ(st.num(0), status::M_ParameterError) << st.fields[1].str();
        std::vector<std::uint16_t> path;
        const Param* pe = st.sub(par::ParameterError);
        const Param* last = nullptr;
        // ParameterErrors are nested, one for each level of the tree. For antenna 2 the outer one
        // names ROSpec and the one inside it AISpec; only the innermost holds the code and, where
        // there is one, the FieldError.
        for (; pe != nullptr; pe = pe->sub(par::ParameterError)) {
            path.push_back(static_cast<std::uint16_t>(pe->num(0)));
            last = pe;
        }
        // The status code alone would not tell the cases apart, since an ID already in use gives
        // M_ParameterError too. The path shows that the intended check did the refusing.
        EXPECT_EQ(path, c.path);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->num(1), c.paramCode);
        const Param* fe = last->sub(par::FieldError);
        // Compared as an optional so that an unexpected FieldError fails the case just as a
        // missing one does.
        EXPECT_EQ(fe != nullptr
                      ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(fe->num(0)))
                      : std::nullopt,
                  c.field);
    }
    // A refusal must leave nothing behind, otherwise the ID would be taken when the client sends a
    // corrected ROSpec.
    EXPECT_TRUE(reader.roSpecStates().empty());
    // An ID in use is refused too.
    expectOk(Param(msg::AddROSpec, {}, {roSpec({})}), msg::AddROSpecResponse);
    const auto again = ask(Param(msg::AddROSpec, {}, {roSpec({})}));
    EXPECT_EQ(statusOf(again, msg::AddROSpecResponse).num(0), status::M_ParameterError);
}

TEST_F(LlrpReader, StartAndStopTriggers) {
    // Immediate start, stopped by its duration.
    addAndEnable({.start = val::StartImmediate, .stop = val::StopDuration, .durationMs = 200});
    // 150 ms is inside the duration of 200 ms; the next 100 ms carry the clock past it.
    auto out = run(150);
    EXPECT_EQ(reader.roSpecStates().at(1), val::Active);
    out = run(100);
    EXPECT_EQ(events(out, par::ROSpecEvent), std::vector<std::uint64_t>{val::EndOfROSpec});
    EXPECT_EQ(reader.roSpecStates().at(1), val::Inactive);
    // Immediate once per enable: not again by itself, again after disable and enable.
    out = run(300);
    EXPECT_TRUE(events(out, par::ROSpecEvent).empty());
    expectOk(Param(msg::DisableROSpec, {1}), msg::DisableROSpecResponse);
    expectOk(Param(msg::EnableROSpec, {1}), msg::EnableROSpecResponse);
    out = run(50);
    // The start event arrives here, with the first steps, and not beside the enable response,
    // where expectOk() would have dropped it.
    EXPECT_EQ(events(out, par::ROSpecEvent), std::vector<std::uint64_t>{val::StartOfROSpec});
    // Together with the 50 ms before, this passes the 200 ms duration and lets the second run
    // finish.
    run(200);
    // Periodic every 500 ms, each run 100 ms long.
    expectOk(Param(msg::DeleteROSpec, {0}), msg::DeleteROSpecResponse);
    addAndEnable({.id = 2,
                  .start = val::StartPeriodic,
                  .periodMs = 500,
                  .stop = val::StopDuration,
                  .durationMs = 100});
    // The first run begins at once, so starts fall at about 0, 500, 1000 and 1500 ms and the last
    // end at about 1600 ms. 1650 ms hold four whole runs; if the first one waited a period there
    // would be three.
    out = run(1650);
    EXPECT_EQ(events(out, par::ROSpecEvent), (std::vector<std::uint64_t>{0, 1, 0, 1, 0, 1, 0, 1}));
    // AISpec duration with a Null ROSpec stop: the ROSpec ends with its last AISpec.
    expectOk(Param(msg::DeleteROSpec, {0}), msg::DeleteROSpecResponse);
    addAndEnable({.id = 3, .aiStop = val::AIStopDuration, .aiDurationMs = 300});
    ask(Param(msg::StartROSpec, {3}));
    // 250 ms is short of the AISpec's 300 ms, and the 100 ms that follow go past it.
    run(250);
    EXPECT_EQ(reader.roSpecStates().at(3), val::Active);
    run(100);
    EXPECT_EQ(reader.roSpecStates().at(3), val::Inactive);
}

TEST_F(LlrpReader, TagObservationEndsTheAISpec) {
    // N tags: three distinct tags, the first round already sees them.
    addAndEnable({.aiStop = val::AIStopTagObservation, .observation = {0, 3, 0, 0, 0}});
    ask(Param(msg::StartROSpec, {1}));
    run(50);
    EXPECT_EQ(ops.rounds, 1);
    EXPECT_EQ(reader.roSpecStates().at(1), val::Inactive);
    // No new tags for 100 ms: a new tag at the second round, then only known ones.
    expectOk(Param(msg::DeleteROSpec, {1}), msg::DeleteROSpecResponse);
    addAndEnable({.id = 2, .aiStop = val::AIStopTagObservation, .observation = {1, 0, 0, 100, 0}});
    // Reset because the count goes on from the first part of the test, while the bounds below are
    // for this ROSpec alone.
    ops.rounds = 0;
    ops.script = {ReaderOps::Round{true, {epc96(1)}, {}}, ReaderOps::Round{true, {epc96(2)}, {}}};
    ask(Param(msg::StartROSpec, {2}));
    run(300);
    EXPECT_EQ(reader.roSpecStates().at(2), val::Inactive);
    // 100 ms of 10 ms rounds are 10, plus the 2 scripted ones makes 12; the bounds leave one round
    // either way for where the clock falls.
    EXPECT_GE(ops.rounds, 11); // 2 rounds, then 100 ms of 10 ms rounds without a new tag
    EXPECT_LE(ops.rounds, 13);
}

TEST_F(LlrpReader, ReportTriggers) {
    // Every 2 tags; the rest at the end of the ROSpec.
    addAndEnable({.stop = val::StopDuration,
                  .durationMs = 30,
                  .reportTrigger = val::ReportUponNTagsOrEndOfROSpec,
                  .n = 2});
    ask(Param(msg::StartROSpec, {1}));
    auto out = run(100);
    std::vector<std::size_t> sizes;
    for (const Message& m : out) {
        if (m.type() == msg::ROAccessReport) {
            sizes.push_back(m.body.all(par::TagReportData).size());
        }
    }
    // Three tags a round give a report as soon as two have gathered. Only the first size is fixed,
    // because the last report, sent at the end of the ROSpec, holds whatever is left over.
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], 2u);
    // Trigger None: nothing until GET_REPORT, which gives each tag once with its count.
    expectOk(Param(msg::DeleteROSpec, {0}), msg::DeleteROSpecResponse);
    addAndEnable({.id = 2, .reportTrigger = val::ReportNone, .n = 0});
    ask(Param(msg::StartROSpec, {2}));
    out = run(50);
    EXPECT_TRUE(tags(out).empty());
    const auto report = ask(Param(msg::GetReport));
    const auto t = tags(report);
    // Sightings are gathered by tag: 50 ms cover several rounds, yet there is one entry for each
    // of the three tags, with a count above 1.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_GT(t[0]->sub(par::TagSeenCount)->num(0), 1u);
}

TEST_F(LlrpReader, LostReaderGivesAnExceptionAndTheROSpecGoesOn) {
    addAndEnable({});
    ask(Param(msg::StartROSpec, {1}));
    run(30);
    ops.lost = true;
    auto out = run(1000);
    // One exception for the loss itself, though several retries fail in this second. A client must
    // not get an event for each of them.
    EXPECT_EQ(events(out, par::ReaderExceptionEvent).size(), 1u);
    // The first 30 ms allow 3 rounds, and 1000 ms at one try every 200 ms allow 5, with one more
    // for the try that finds the loss.
    EXPECT_LE(ops.rounds, 3 + 6); // retried every 200 ms, not in a busy loop
    EXPECT_EQ(reader.roSpecStates().at(1), val::Active);
    ops.lost = false;
    // 300 ms is longer than the retry interval, so a try that succeeds falls within it. The return
    // gives one event as well, and tags are reported again without a new start from the client.
    out = run(300);
    ASSERT_EQ(events(out, par::ReaderExceptionEvent).size(), 1u);
    EXPECT_FALSE(tags(out).empty());
}

TEST_F(LlrpReader, ClientLeavingStopsTheROSpec) {
    addAndEnable({});
    ask(Param(msg::StartROSpec, {1}));
    run(30);
    reader.clientLeft();
    EXPECT_EQ(reader.roSpecStates().at(1), val::Inactive);
    // Taken after the client has left. If it grew during the 100 ms below, the reader would still
    // be running inventory for nobody.
    const int rounds = ops.rounds;
    run(100);
    EXPECT_EQ(ops.rounds, rounds);
    EXPECT_TRUE(reader.takeOutput().empty());
}

TEST_F(LlrpReader, ConfigurationPowerKeepaliveAndReset) {
    // Power index 11 is the entry for 10 dBm, because the table starts with index 1 at 0 dBm and
    // goes up by one. The device is given the 10, while the client reads back the index 11 that it
    // set.
    Param ac(par::AntennaConfiguration, {1}, {Param(par::RFTransmitter, {0, 1, 11})});
    expectOk(Param(msg::SetReaderConfig, {0},
                   {ac, Param(par::KeepaliveSpec, {val::KeepalivePeriodic, 100})}),
             msg::SetReaderConfigResponse);
    EXPECT_EQ(ops.powers, std::vector<std::uint8_t>{10});
    // The first field is the antenna, where 0 means all of them; the second selects which part of
    // the configuration is returned.
    auto out = ask(Param(msg::GetReaderConfig, {0, val::CfgAntennaConfiguration, 0, 0}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].body.sub(par::AntennaConfiguration)->sub(par::RFTransmitter)->num(2), 11u);
    out = run(350);
    int keepalives = 0;
    for (const Message& m : out) {
        keepalives += m.type() == msg::Keepalive ? 1 : 0;
    }
    // With a period of 100 ms they fall at about 100, 200 and 300 ms; the fourth would be due
    // after the 350 ms have passed.
    EXPECT_EQ(keepalives, 3);
    // A bad part refuses the whole message: the keepalive stays as it was.
    Param bad(par::AntennaConfiguration, {2});
    // The KeepaliveSpec is valid by itself and would switch keepalives off. Only the antenna is
    // wrong, so the keepalive kept below shows that nothing is applied until everything has been
    // checked.
    out = ask(Param(msg::SetReaderConfig, {0}, {bad, Param(par::KeepaliveSpec, {0, 0})}));
    EXPECT_EQ(statusOf(out, msg::SetReaderConfigResponse).num(0), status::M_ParameterError);
    out = ask(Param(msg::GetReaderConfig, {0, val::CfgKeepaliveSpec, 0, 0}));
    EXPECT_EQ(out[0].body.sub(par::KeepaliveSpec)->num(0), val::KeepalivePeriodic);
    // The factory default: no keepalive, the power the device started with.
    expectOk(Param(msg::SetReaderConfig, {1}), msg::SetReaderConfigResponse);
    EXPECT_EQ(ops.powers.back(), 30);
    out = ask(Param(msg::GetReaderConfig, {0, val::CfgAll, 0, 0}));
    EXPECT_EQ(out[0].body.sub(par::KeepaliveSpec)->num(0), val::KeepaliveNull);
    EXPECT_NE(out[0].body.sub(par::ROReportSpec), nullptr);
    EXPECT_NE(out[0].body.sub(par::Identification), nullptr);
    out = ask(Param(msg::GetReaderConfig, {2, val::CfgAll, 0, 0}));
    // Antenna 2 is a field of the message itself here, hence M_FieldError. In the
    // SET_READER_CONFIG above it was inside a parameter, which gives M_ParameterError.
    EXPECT_EQ(statusOf(out, msg::GetReaderConfigResponse).num(0), status::M_FieldError);
}

TEST_F(LlrpReader, CapabilitiesOfOneAntennaAndThePowerTable) {
    const auto out = ask(Param(msg::GetReaderCapabilities, {val::CapAll}));
    ASSERT_EQ(out.size(), 1u);
    const Param& b = out[0].body;
    EXPECT_EQ(b.sub(par::GeneralDeviceCapabilities)->num(0), 1u);
    const auto power = b.sub(par::RegulatoryCapabilities)
                           ->sub(par::UHFBandCapabilities)
                           ->all(par::TransmitPowerLevelTableEntry);
    // One entry for each dBm from 0 to 30. The value is in hundredths of a dBm, so index 31 stands
    // for 3000, and the index is always one more than the dBm.
    ASSERT_EQ(power.size(), 31u);
    EXPECT_EQ(power.front()->num(1), 0u);
    EXPECT_EQ(power.back()->num(0), 31u);
    EXPECT_EQ(power.back()->num(1), 3000u);
    EXPECT_NE(b.sub(par::LLRPCapabilities), nullptr);
    EXPECT_NE(b.sub(par::C1G2LLRPCapabilities), nullptr);
}

// Everything else gets the status that says why, never silence.
TEST_F(LlrpReader, UnsupportedRequestsAreAnswered) {
    // The requests are kept as ready bytes with their own ID 5 and do not pass through ask(),
    // which would always send the supported version and a fresh ID.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint16_t response;
        std::uint16_t code;
    };
    // A request type the reader knows is answered with its own response type even when its content
    // is bad. ERROR_MESSAGE is left for messages that have no such response, and for a version it
    // does not speak.
    const std::vector<Case> cases = {
        {"a report sent to the reader", encode(Message{1, 5, Param(msg::ROAccessReport)}),
         msg::ErrorMessage, status::M_UnsupportedMessage},
        {"a message type outside the standard", encode(Message{1, 5, Param(700)}),
         msg::ErrorMessage, status::M_UnsupportedMessage},
        {"version 2", encode(Message{2, 5, Param(msg::Keepalive)}), msg::ErrorMessage,
         status::M_UnsupportedVersion},
        {"vendor extension",
         encode(Message{1, 5,
                        Param(msg::GetReaderCapabilities, {0},
                              {Param(par::Custom, {1, 2, Value::octets({})})})}),
         msg::GetReaderCapabilitiesResponse, status::M_UnsupportedParameter},
        {"capabilities 9", encode(Message{1, 5, Param(msg::GetReaderCapabilities, {9})}),
         msg::GetReaderCapabilitiesResponse, status::M_FieldError},
        {"broken ADD_ROSPEC", encode(Message{1, 5, Param(msg::AddROSpec)}), msg::AddROSpecResponse,
         status::M_MissingParameter},
        {"start of an unknown ROSpec", encode(Message{1, 5, Param(msg::StartROSpec, {9})}),
         msg::StartROSpecResponse, status::M_FieldError},
        {"start of a disabled ROSpec", encode(Message{1, 5, Param(msg::StartROSpec, {4})}),
         msg::StartROSpecResponse, status::M_FieldError},
    };
    // Needed by the last case: ROSpec 4 exists but is never enabled. ROSpec 9 does not exist at
    // all, and both starts end in the same code.
    expectOk(Param(msg::AddROSpec, {}, {roSpec({.id = 4})}), msg::AddROSpecResponse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader.receive(c.bytes);
        const auto out = drain();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type(), c.response);
        EXPECT_EQ(out[0].id, 5u);
        EXPECT_EQ(out[0].body.sub(par::LLRPStatus)->num(0), c.code);
        EXPECT_FALSE(out[0].body.sub(par::LLRPStatus)->fields[1].bytes.empty());
    }
}

namespace {

using Outcome = ReaderOps::TagResult::Outcome;

// An AccessSpec on the tag whose whole EPC is `epc`, with the given operations.
Param accessSpec(std::uint32_t id, const std::vector<std::uint8_t>& epc, std::vector<Param> ops,
                 std::uint16_t operationCount = 0, std::uint64_t mb = 1) {
    // The mask is all ones and as long as the EPC, so every bit of it is compared: 12 bytes give
    // 96 bits. Pointer 32 skips the CRC and protocol control words at the start of bank 1. Another
    // mb aims the same pattern at a different bank.
    Param target(par::C1G2TargetTag,
                 {mb, 1, 32,
                  Value::bits(std::vector<std::uint8_t>(epc.size(), 0xFF),
                              static_cast<std::uint16_t>(epc.size() * 8)),
                  Value::bits(epc, static_cast<std::uint16_t>(epc.size() * 8))});
    Param cmd(par::AccessCommand, {}, {Param(par::C1G2TagSpec, {}, {target})});
    for (Param& op : ops) {
        cmd.subs.push_back(std::move(op));
    }
    // After the ID come antenna 1, the protocol, state 0 for disabled, and ROSpec 0, which makes
    // it apply to any ROSpec. An operationCount of 0 selects the Null stop trigger, so the
    // AccessSpec stays until it is deleted.
    return Param(par::AccessSpec, {id, 1, val::ProtocolC1G2, 0, 0},
                 {Param(par::AccessSpecStopTrigger,
                        {operationCount != 0 ? val::AccessStopOperationCount : val::AccessStopNull,
                         operationCount}),
                  cmd});
}

} // namespace

TEST_F(LlrpReader, AccessSpecReadsTheTidOfTheTargetedTagIntoItsReport) {
    // The read has OpSpecID 7, password 0, bank 2 (TID), word 0 and 6 words, which are the numbers
    // to be found again in the recorded call and in the result.
    expectOk(Param(msg::AddAccessSpec, {},
                   {accessSpec(5, epc96(2), {Param(par::C1G2Read, {7, 0, 2, 0, 6})})}),
             msg::AddAccessSpecResponse);
    expectOk(Param(msg::EnableAccessSpec, {5}), msg::EnableAccessSpecResponse);
    // The last flag asks for the AccessSpecID, which is checked on the report with the result.
    addAndEnable({.selector = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1}});
    ask(Param(msg::StartROSpec, {1}));
    const auto out = run(100);
    // Once per tag and AISpec, on the targeted tag only.
    EXPECT_EQ(ops.calls,
              std::vector<std::string>{"read E20000000000000000000002 bank 2 at 0 x6 pw 0"});
    int withResults = 0;
    for (const Param* t : tags(out)) {
        const Param* r = t->sub(par::C1G2ReadOpSpecResult);
        if (epcOf(*t) != epc96(2)) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        if (r == nullptr) {
            continue; // later reports of the tag
        }
        ++withResults;
        EXPECT_EQ(t->sub(par::AccessSpecID)->num(0), 5u);
        EXPECT_EQ(r->num(0), 0u);
        EXPECT_EQ(r->num(1), 7u);
        EXPECT_EQ(r->fields[2].words,
                  (std::vector<std::uint32_t>{0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005}));
    }
    EXPECT_EQ(withResults, 1);
    const auto specs = ask(Param(msg::GetAccessSpecs));
    ASSERT_EQ(specs[0].body.all(par::AccessSpec).size(), 1u);
    // It ran without an operation count, so it is still there and enabled after the run.
    EXPECT_EQ(specs[0].body.sub(par::AccessSpec)->num(3), 1u); // active
}

TEST_F(LlrpReader, AccessOperationsStopAtTheFirstFailureWithTheStandardsResultCodes) {
    // Privilege 1 on data field 2. The device call shows area 2 but level 3, because LLRP numbers
    // the lock levels differently from the device interface.
    Param lock(par::C1G2Lock, {3, 0x11223344},
               {Param(par::C1G2LockPayload, {1, 2})}); // perma-lock EPC
    struct Case {
        const char* what;
        std::vector<Param> opSpecs;
        std::deque<ReaderOps::TagResult> script;
        std::vector<std::string> calls;
        // The type belongs to the code, as each operation numbers its results by itself: 3 means
        // no response from the tag for a lock, but a reader error for a read.
        std::vector<std::pair<std::uint16_t, std::uint64_t>> results; // type, result code
    };
    const std::string e = "E20000000000000000000001";
    // script holds the device's answers in order, and an empty one leaves the operations to
    // succeed. In the second case the tag error 0x04, memory locked, becomes write result 2, and
    // the lock behind it is neither called nor reported. Killing with password 0 gives result 1
    // without any call to the device.
    const std::vector<Case> cases = {
        {"write, lock, kill",
         {Param(par::C1G2Write, {2, 0, 3, 0, Value::list({0xAAAA, 0xBBBB})}), lock,
          Param(par::C1G2Kill, {4, 0x55})},
         {},
         {"write " + e + " bank 3 at 0 x2", "lock " + e + " area 2 level 3",
          "kill " + e + " pw 85"},
         {{par::C1G2WriteOpSpecResult, 0},
          {par::C1G2LockOpSpecResult, 0},
          {par::C1G2KillOpSpecResult, 0}}},
        {"locked memory stops the rest",
         {Param(par::C1G2Write, {2, 0, 1, 2, Value::list({1})}), lock},
         {{Outcome::TagError, 0x04, {}}},
         {"write " + e + " bank 1 at 2 x1"},
         {{par::C1G2WriteOpSpecResult, 2}}},
        {"no answer to the lock",
         {lock},
         {{Outcome::NoTag, 0, {}}},
         {"lock " + e + " area 2 level 3"},
         {{par::C1G2LockOpSpecResult, 3}}},
        {"kill with password 0 is not tried",
         {Param(par::C1G2Kill, {4, 0})},
         {},
         {},
         {{par::C1G2KillOpSpecResult, 1}}},
        {"reader fault on a read",
         {Param(par::C1G2Read, {1, 0, 2, 0, 2})},
         {{Outcome::ReaderError, 0, {}}},
         {"read " + e + " bank 2 at 0 x2 pw 0"},
         {{par::C1G2ReadOpSpecResult, 3}}},
    };
    // With one tag in the field, the first reported tag is sure to be the one the operations ran
    // on.
    ops.field = {epc96(1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ops.calls.clear();
        ops.tagScript = c.script;
        // ID 0 deletes all AccessSpecs, and the next line does so for the ROSpecs. Every case uses
        // ID 1 again, which would be refused while the old specs exist.
        expectOk(Param(msg::DeleteAccessSpec, {0}), msg::DeleteAccessSpecResponse);
        expectOk(Param(msg::DeleteROSpec, {0}), msg::DeleteROSpecResponse);
        expectOk(Param(msg::AddAccessSpec, {}, {accessSpec(1, epc96(1), c.opSpecs, 1)}),
                 msg::AddAccessSpecResponse);
        expectOk(Param(msg::EnableAccessSpec, {1}), msg::EnableAccessSpecResponse);
        addAndEnable({});
        ask(Param(msg::StartROSpec, {1}));
        const auto out = run(50);
        const auto t = tags(out);
        EXPECT_EQ(ops.calls, c.calls);
        ASSERT_FALSE(t.empty());
        std::vector<std::pair<std::uint16_t, std::uint64_t>> results;
        for (const Param& p : t[0]->subs) {
            // Relies on the result types having adjacent numbers. They are collected in the order
            // of the report, which has to be the order of execution: write, lock, kill.
            if (p.type >= par::C1G2ReadOpSpecResult && p.type <= par::C1G2BlockWriteOpSpecResult) {
                results.emplace_back(p.type, p.num(0));
            }
        }
        EXPECT_EQ(results, c.results);
        // Operation count 1: the AccessSpec is gone after its one run.
        EXPECT_TRUE(ask(Param(msg::GetAccessSpecs))[0].body.all(par::AccessSpec).empty());
    }
}

TEST_F(LlrpReader, RefusedAccessSpecsNameTheirFault) {
    struct Case {
        const char* what;
        Param added;
        std::vector<std::uint16_t> path;
        std::uint16_t paramCode;
    };
    // Targeting by TID passes 2 as mb, and for that the operation count 0 has to be written out
    // before it. A word count of 0 would mean reading to the end of the bank, which is refused as
    // a field error, while a block erase is refused as a whole parameter.
    const std::vector<Case> cases = {
        {"targeted by TID",
         accessSpec(1, epc96(1), {Param(par::C1G2Read, {1, 0, 2, 0, 2})}, 0, 2),
         {par::AccessSpec, par::AccessCommand, par::C1G2TagSpec, par::C1G2TargetTag},
         status::P_FieldError},
        {"block erase",
         accessSpec(1, epc96(1), {Param(par::C1G2BlockErase, {1, 0, 3, 0, 2})}),
         {par::AccessSpec, par::AccessCommand, par::C1G2BlockErase},
         status::P_UnsupportedParameter},
        {"read of a whole bank",
         accessSpec(1, epc96(1), {Param(par::C1G2Read, {1, 0, 2, 0, 0})}),
         {par::AccessSpec, par::AccessCommand, par::C1G2Read},
         status::P_FieldError},
        {"word pointer 300",
         accessSpec(1, epc96(1), {Param(par::C1G2Read, {1, 0, 3, 300, 1})}),
         {par::AccessSpec, par::AccessCommand, par::C1G2Read},
         status::P_FieldError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = ask(Param(msg::AddAccessSpec, {}, {c.added}));
        const Param& st = statusOf(out, msg::AddAccessSpecResponse);
        EXPECT_EQ(st.num(0), status::M_ParameterError) << st.fields[1].str();
        std::vector<std::uint16_t> path;
        const Param* last = nullptr;
        // The same walk from the outermost error to the innermost as for ROSpecs. For a bad read
        // it gives AccessSpec, AccessCommand, C1G2Read.
        for (const Param* pe = st.sub(par::ParameterError); pe != nullptr;
             pe = pe->sub(par::ParameterError)) {
            path.push_back(static_cast<std::uint16_t>(pe->num(0)));
            last = pe;
        }
        EXPECT_EQ(path, c.path);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->num(1), c.paramCode);
    }
}
