/*
 * Tests the path from a set of reader parameters to the driver calls that write them and the texts
 * that report the outcome. Window selections become protocol bytes, writeParameters sends the
 * chosen ones through callbacks, and WriteReport turns the result codes into a summary and a
 * details text. RecordedWrites replaces the driver: it logs the calls and hands back scripted
 * answers by position. The reader address is shared between writes, so an address write that took
 * effect redirects those after it, and an optional probe settles unclear answers.
 */
#include "config/parameter_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vq::config {
namespace {

// Puts the code in decimal while the report prints it in hex, so 0x30 must appear as
// "0x30(text48)". A mismatch would show that the report looked up a different code from the one it
// printed.
std::string fakeText(std::uint8_t code) {
    return "text" + std::to_string(code);
}

TEST(ParameterWrite, DefaultSet) {
    const ParameterSet p = defaultParameters();
    EXPECT_EQ(p.address, 0x00);
    EXPECT_EQ(p.power, 13);
    // 0x3E is channel 62 with both top bits clear and the minimum byte is 0, so the default set
    // spans channels 0 to 62 of band 0.
    EXPECT_EQ(p.maxFreqByte, 0x3E);
    EXPECT_EQ(p.minFreqByte, 0x00);
    EXPECT_EQ(p.baudCode, 5);
    EXPECT_EQ(p.scanTime, 30);
    EXPECT_EQ(baudIndexFromCode(p.baudCode), kDefaultBaudIndex);
}

TEST(ParameterWrite, BaudIndexAndCodeBothWays) {
    // List index and protocol code agree up to 2 and then part: the fourth and fifth items carry
    // codes 5 and 6, because codes 3 and 4 have no item.
    const struct { int index, code; } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 6}};
    for (const auto& r : rows) {
        EXPECT_EQ(baudCodeFromIndex(r.index), r.code);
        EXPECT_EQ(baudIndexFromCode(r.code), r.index);
    }
    // Codes without an item of their own, as an open attempt may leave them.
    EXPECT_EQ(baudIndexFromCode(3), 3);
    // Code 4 lands on index 2, in line with 5 giving 3 and 6 giving 4, while code 3 keeps its own
    // number.
    EXPECT_EQ(baudIndexFromCode(4), 2);
    // No selection sends a code the reader refuses rather than some other rate.
    for (const int outside : {-1, 5}) {
        // The values -1 and 5 lie just outside the five list items. The code they produce must
        // have no rate, so that a missing selection cannot switch the reader to some real speed.
        EXPECT_FALSE(proto::baudRateOfCode(baudCodeFromIndex(outside))) << outside;
    }
}

TEST(ParameterWrite, BaudItemsNameTheRateOfTheirCode) {
    const std::vector<std::string> items = baudListItems();
    EXPECT_EQ(items, (std::vector<std::string>{"9600bps", "19200bps", "38400bps", "57600bps",
                                               "115200bps"}));
    // Ties label, index and code together: the label at each position must name the rate that the
    // code sent for that position stands for.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto rate = proto::baudRateOfCode(baudCodeFromIndex(static_cast<int>(i)));
        // The rate is dereferenced on the next line, so an empty result has to end the test here.
        ASSERT_TRUE(rate) << i;
        EXPECT_EQ(items[i], baudItemText(*rate));
    }
}

TEST(ParameterWrite, ValuesFromControls) {
    // US band channels 4..40, power 10, 115200 bit/s, scan-time item 7 (10 x 100 ms).
    const ParameterSet p = parametersFromControls(0x0A, 10, 2, 4, 40, 4, 7);
    EXPECT_EQ(p.address, 0x0A);
    EXPECT_EQ(p.power, 10);
    // The low two bits of band 2 go to the top of the minimum byte: 0x80 plus channel 4 is 0x84.
    // The band's upper two bits are 0, so the maximum byte is plain channel 40, 0x28.
    EXPECT_EQ(p.minFreqByte, 0x84);
    EXPECT_EQ(p.maxFreqByte, 0x28);
    EXPECT_EQ(p.baudCode, 6);
    // The scan-time list starts at 3, so item 7 means 7 + 3 = 10.
    EXPECT_EQ(p.scanTime, 10);
}

TEST(ParameterWrite, FullSuccessSummary) {
    for (const auto& [kind, verb] : {std::pair{WriteKind::Set, std::string(" Write ")},
                                     std::pair{WriteKind::Default, std::string(" Recovery ")}}) {
        // A report accumulates what is recorded, so each kind starts with a fresh one.
        WriteReport report(kind, fakeText);
        for (WriteStep s : {WriteStep::Address, WriteStep::Power, WriteStep::Frequency,
                            WriteStep::BaudRate, WriteStep::ScanTime}) {
            report.record(s, 0);
        }
        // The verb stands once, in front of the address, and the address alone says "Successfully"
        // where the other steps say "Success".
        EXPECT_EQ(report.summary(), verb + "Address Successfully,Power Success,Frequency Success,"
                                           "Baud Rate Success,InventoryScanTime Success");
        EXPECT_EQ(report.details(), "");
    }
}

TEST(ParameterWrite, AllFailing) {
    WriteReport report(WriteKind::Set, fakeText);
    report.record(WriteStep::Address, 0x30);
    report.record(WriteStep::Power, 0x30);
    report.record(WriteStep::Frequency, 0x35);
    report.record(WriteStep::BaudRate, 0xFE);
    report.record(WriteStep::ScanTime, 1);
    EXPECT_EQ(report.summary(), " Write Address Fail,Power Fail,Frequency Fail,Baud Rate Fail,"
                                "InventoryScanTime Fail");
    // Unlike the summary, the details repeat the verb on each line. The line break precedes a
    // step's text rather than ending it, and the code is padded to two hex digits, so 1 prints as
    // 0x01.
    EXPECT_EQ(report.details(), " Write Address Fail Command Response=0x30(text48)"
                                "\r\n Write Power Fail Command Response=0x30(text48)"
                                "\r\n Write Frequency Fail Command Response=0x35(text53)"
                                "\r\n Write Baud Rate Fail Command Response=0xFE(text254)"
                                "\r\n Write InventoryScanTime Fail Command Response=0x01(text1)");
}

TEST(ParameterWrite, MixedResults) {
    // 19 on the address is a failure for the texts although the new address is in use.
    WriteReport report(WriteKind::Default, fakeText);
    report.record(WriteStep::Address, 19);
    // 238 (0xEE) is a third outcome beside success and failure: the summary names it a response
    // command error, and the details leave it out.
    report.record(WriteStep::Power, 238);
    report.record(WriteStep::Frequency, 0);
    report.record(WriteStep::BaudRate, 238);
    report.record(WriteStep::ScanTime, 0);
    EXPECT_EQ(report.summary(), " Recovery Address Fail,Power Response Command Error,"
                                "Frequency Success,Baud Rate Response Command Error,"
                                "InventoryScanTime Success");
    EXPECT_EQ(report.details(), " Recovery Address Fail Command Response=0x13(text19)");

    WriteReport addressOk(WriteKind::Set, fakeText);
    addressOk.record(WriteStep::Address, 0);
    addressOk.record(WriteStep::Power, 238);
    EXPECT_EQ(addressOk.details(), "");
    addressOk.record(WriteStep::Frequency, 5);
    // With no address failure in front, the details still begin with the line break that belongs
    // to the frequency line.
    EXPECT_EQ(addressOk.details(), "\r\n Write Frequency Fail Command Response=0x05(text5)");

    WriteReport addressEe(WriteKind::Set, fakeText);
    addressEe.record(WriteStep::Address, 238);
    EXPECT_EQ(addressEe.summary(), " Write Address Response Command Error");
    EXPECT_EQ(addressEe.details(), "");
}

// Result 19 counts as a failure in the texts but still moves the reader to the new address, so
// this check has to stay separate from the success test.
TEST(ParameterWrite, NewAddressTakesEffectOnZeroAndNineteen) {
    EXPECT_TRUE(addressTakesEffect(0));
    EXPECT_TRUE(addressTakesEffect(19));
    EXPECT_FALSE(addressTakesEffect(238));
    EXPECT_FALSE(addressTakesEffect(0x30));
}

// The calls a write made, each with the reader address it went to, and the answers it got.
struct RecordedWrites {
    std::vector<std::string> calls;
    std::vector<int> answers; // one per call, in order; 0 when the list runs out

    // Logs the call with the address it was sent to, then picks the answer by the call's position
    // in the log. The first call gets answers[0].
    int answer(const std::string& call, std::uint8_t readerAddress) {
        calls.push_back(call + "@" + std::to_string(readerAddress));
        const std::size_t i = calls.size() - 1;
        return i < answers.size() ? answers[i] : 0;
    }
    // The callbacks capture this object by pointer, so it must outlive them. They receive the
    // address by reference but leave it alone, so a changed address in a test comes from
    // writeParameters itself.
    ParameterCalls parameterCalls() {
        return {[this](std::uint8_t& a, std::uint8_t v) {
                    return answer("address " + std::to_string(v), a);
                },
                [this](std::uint8_t& a, std::uint8_t v) {
                    return answer("power " + std::to_string(v), a);
                },
                [this](std::uint8_t& a, proto::FrequencyBytes f) {
                    // The high byte holds the maximum and is logged first, so the default range
                    // reads "62,0".
                    return answer(
                        "frequency " + std::to_string(f.high) + "," + std::to_string(f.low), a);
                },
                [this](std::uint8_t& a, std::uint8_t v) {
                    return answer("baud " + std::to_string(v), a);
                },
                [this](std::uint8_t& a, std::uint8_t v) {
                    return answer("scan " + std::to_string(v), a);
                }};
    }
};

TEST(ParameterWrite, EveryParameterIsWrittenInTheWindowsOrderWhateverTheResults) {
    RecordedWrites w;
    // Only the last answer is a success. All five calls must still go out, which shows that one
    // failed step does not stop the next.
    w.answers = {0x30, 0xEE, 0x13, 5, 0};
    // 255 differs from the address 0 being written, so the "@255" in each logged call proves the
    // old address stayed in use.
    std::uint8_t reader = 0xFF;
    const auto results =
        writeParameters(everyParameter(defaultParameters()), reader, w.parameterCalls());
    EXPECT_EQ(w.calls,
              (std::vector<std::string>{"address 0@255", "power 13@255", "frequency 62,0@255",
                                        "baud 5@255", "scan 30@255"}));
    ASSERT_EQ(results.size(), 5u);
    const WriteStep order[] = {WriteStep::Address, WriteStep::Power, WriteStep::Frequency,
                               WriteStep::BaudRate, WriteStep::ScanTime};
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].step, order[i]);
        EXPECT_EQ(results[i].result, w.answers[i]);
    }
    EXPECT_EQ(reader, 0xFF) << "a failed address write leaves the reader where it was";
}

// Only what was chosen is written, in the same order; after an address write that took effect
// (also 0x13: kept until power-off) the later writes go to the new address.
TEST(ParameterWrite, ChosenParametersOnlyAndTheNewAddressFollowed) {
    const struct {
        int addressAnswer;
        std::uint8_t laterAddress;
    } cases[] = {{0x00, 0x05}, {0x13, 0x05}, {0xEE, 0x00}, {0x30, 0x00}};
    for (const auto& c : cases) {
        RecordedWrites w;
        // Only the address answer is scripted; the power and scan-time calls run past the end of
        // the list and get 0.
        w.answers = {c.addressAnswer};
        ParameterChoice choice;
        // The fields are filled in a different order from the expected calls, so the order must
        // come from writeParameters and not from the caller.
        choice.scanTime = 10;
        choice.address = 0x05;
        choice.power = 7;
        std::uint8_t reader = 0x00;
        const auto results = writeParameters(choice, reader, w.parameterCalls());
        EXPECT_EQ(w.calls, (std::vector<std::string>{"address 5@0",
                                                     "power 7@" + std::to_string(c.laterAddress),
                                                     "scan 10@" + std::to_string(c.laterAddress)}))
            << c.addressAnswer;
        EXPECT_EQ(reader, c.laterAddress);
        EXPECT_EQ(results.size(), 3u);
    }
    RecordedWrites none;
    std::uint8_t reader = 0x00;
    // An empty choice gives no results and makes no driver call.
    EXPECT_TRUE(writeParameters({}, reader, none.parameterCalls()).empty());
    EXPECT_TRUE(none.calls.empty());
}

// With a probe, an address or rate write whose answer was unclear is followed by a search for
// the reader at the new value, then the old, before anything else goes out; the later writes go
// where it answered, and none goes out when it answered at neither. A clear answer, a refusal
// and the window (no probe) look for nothing.
TEST(ParameterWrite, AnUnclearAddressOrRateAnswerIsProbedBeforeTheNextWrite) {
    struct Case {
        const char* what;
        int addressAnswer;
        int baudAnswer;
        // Holds addresses in the address cases and baud codes in the rate cases; an empty list
        // means the reader answers nowhere.
        std::vector<int> readerAt; // the values the probe's reader answers at
        std::vector<std::string> calls;
        std::optional<std::uint8_t> found; // of the probed write
        bool tookEffect;
        bool laterSent;
    };
    // The new value is tried before the old one. If neither answers, the pair is repeated until it
    // has been tried three times, six probes in all, and the remaining writes are dropped.
    const Case cases[] = {
        {"address taken, answer lost",
         0x30,
         0,
         {5},
         {"address 5@0", "probe adr 5", "power 7@5", "baud 6@5", "scan 10@5"},
         5,
         true,
         true},
        {"address not taken, answer spoiled",
         0x31,
         0,
         {0},
         {"address 5@0", "probe adr 5", "probe adr 0", "power 7@0", "baud 6@0", "scan 10@0"},
         0,
         false,
         true},
        {"stale answer, reader at the new address",
         0xEE,
         0,
         {5},
         {"address 5@0", "probe adr 5", "power 7@5", "baud 6@5", "scan 10@5"},
         5,
         true,
         true},
        {"reader found nowhere",
         0x30,
         0,
         {},
         {"address 5@0", "probe adr 5", "probe adr 0", "probe adr 5", "probe adr 0", "probe adr 5",
          "probe adr 0"},
         std::nullopt,
         false,
         false},
        {"rate taken, answer lost",
         0,
         0x30,
         {6},
         {"address 5@0", "power 7@5", "baud 6@5", "probe baud 6", "scan 10@5"},
         6,
         true,
         true},
        {"rate not taken",
         0,
         0x32,
         {5},
         {"address 5@0", "power 7@5", "baud 6@5", "probe baud 6", "probe baud 5", "scan 10@5"},
         5,
         false,
         true},
        {"rate lost",
         0,
         0x30,
         {},
         {"address 5@0", "power 7@5", "baud 6@5", "probe baud 6", "probe baud 5", "probe baud 6",
          "probe baud 5", "probe baud 6", "probe baud 5"},
         std::nullopt,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedWrites w;
        // The answers belong to address, power, baud rate and scan time in that order. Each case
        // makes just one of the address and baud answers non-zero.
        w.answers = {c.addressAnswer, 0, c.baudAnswer, 0};
        ReaderProbe probe;
        // Code 5 is the rate in use before the write, which the probe falls back to when the
        // reader is silent at the new code 6.
        probe.baudCode = 5;
        // Probes share the call log with the writes, so each one inserts a dummy 0 at its own
        // position. After "address 5@0" and one probe, the power write is call 2 and reads what
        // was answers[1] before the shift.
        const auto at = [&](const std::string& what, std::uint8_t value) {
            w.calls.push_back(what + " " + std::to_string(value));
            // A probe takes no answer from the write list.
            w.answers.insert(w.answers.begin() + static_cast<std::ptrdiff_t>(w.calls.size()) - 1,
                             0);
            return std::ranges::count(c.readerAt, value) > 0;
        };
        probe.answersAtAddress = [&](std::uint8_t a) { return at("probe adr", a); };
        probe.answersAtBaud = [&](std::uint8_t b) { return at("probe baud", b); };
        ParameterChoice choice;
        choice.address = 5;
        choice.power = 7;
        choice.baudCode = 6;
        choice.scanTime = 10;
        std::uint8_t reader = 0;
        const auto results = writeParameters(choice, reader, w.parameterCalls(), &probe);
        EXPECT_EQ(w.calls, c.calls);
        // Steps that were held back still get a result, marked as not sent, so the count stays at
        // four even when the reader is lost.
        ASSERT_EQ(results.size(), 4u);
        // A non-zero address answer makes result 0 the probed one; otherwise it is the baud rate
        // at position 2.
        const StepResult& probed = results[c.addressAnswer != 0 ? 0 : 2];
        ASSERT_TRUE(probed.possible);
        // The pair holds the old value first and the new one second: 0 and 5 for the address, 5
        // and 6 for the baud code.
        EXPECT_EQ(probed.possible->first, c.addressAnswer != 0 ? 0 : 5);
        EXPECT_EQ(probed.possible->second, c.addressAnswer != 0 ? 5 : 6);
        EXPECT_EQ(probed.found, c.found);
        EXPECT_EQ(probed.tookEffect(), c.tookEffect);
        EXPECT_EQ(results.back().sent, c.laterSent);
        for (const StepResult& r : results) {
            // Compares object addresses, so just the one probed entry may carry a pair of possible
            // values.
            EXPECT_EQ(r.possible.has_value(), &r == &probed) << static_cast<int>(r.step);
        }
    }

    // A clear answer, a refusal by the reader, and no probe at all: nothing is looked for.
    for (const int answer : {0x00, 0x13, 0x05}) {
        RecordedWrites w;
        w.answers = {answer};
        ReaderProbe probe;
        int probes = 0;
        // This probe would succeed on its first call, so a count still at 0 means it was not asked
        // at all.
        probe.answersAtAddress = [&](std::uint8_t) { return ++probes > 0; };
        ParameterChoice choice;
        choice.address = 5;
        std::uint8_t reader = 0;
        const auto results = writeParameters(choice, reader, w.parameterCalls(), &probe);
        EXPECT_EQ(probes, 0) << answer;
        EXPECT_FALSE(results.front().possible) << answer;
    }
    RecordedWrites w;
    w.answers = {0x30};
    ParameterChoice choice;
    choice.address = 5;
    std::uint8_t reader = 0;
    // The answer 0x30 sets off a search in the cases above. Without a probe argument the same
    // answer leaves no pair of possible values.
    EXPECT_FALSE(writeParameters(choice, reader, w.parameterCalls()).front().possible);
}

} // namespace
} // namespace vq::config
