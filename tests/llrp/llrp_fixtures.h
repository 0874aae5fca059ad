// A fake device and clock for the LLRP reader, and the ROSpec a typical client adds.
#pragma once

#include "llrp/reader.h"

#include <deque>
#include <string>

namespace vq::llrp::test {

// Time stands still until a test or a FakeOps round moves it, so timeouts can be checked to the
// microsecond. UTC is uptime plus a fixed offset: at the initial uptime of 1 s it reads
// 1,700,000,001 s.
class FakeClock : public LlrpClock {
public:
    Micros now{1'000'000};
    Micros uptime() override { return now; }
    Micros utc() override { return now + Micros(1'700'000'000'000'000); }
    void advanceMs(int ms) { now += Micros(ms * 1000); }
};

// Answers every round with the tags of `field`, or with the scripted rounds first; each
// round takes roundMs of the fake clock.
class FakeOps : public ReaderOps {
public:
    // The clock is held by reference, so it must outlive this object, and both sides see the time
    // a round takes.
    explicit FakeOps(FakeClock& clock) : clock_(clock) {}
    std::vector<std::vector<std::uint8_t>> field;
    std::deque<Round> script;
    bool lost = false;
    int roundMs = 10;
    int rounds = 0;
    std::vector<std::uint8_t> powers;

    Round inventory() override {
        ++rounds;
        // Time and the round count advance before the outcome is chosen, so failed and scripted
        // rounds cost roundMs too.
        clock_.advanceMs(roundMs);
        // A lost device wins over the script, whose rounds stay queued until lost is cleared.
        if (lost) {
            return Round{false, {}, "no answer from COM1"};
        }
        if (!script.empty()) {
            Round r = script.front();
            script.pop_front();
            return r;
        }
        return Round{true, field, {}};
    }
    std::optional<std::string> setPower(std::uint8_t dBm) override {
        powers.push_back(dBm);
        return std::nullopt;
    }

    // Tag operations: each call is logged ("read E2..01 bank 2 at 0 x6"), and answered with
    // the next scripted result, else success (a read gives words 0x1000 + address).
    std::vector<std::string> calls;
    std::deque<TagResult> tagScript;
    // One queue serves reads, writes, locks and kills alike, so a script lists its results in the
    // order the calls will come.
    TagResult next() {
        if (tagScript.empty()) {
            return {};
        }
        TagResult t = tagScript.front();
        tagScript.pop_front();
        return t;
    }
    static std::string hexOf(const std::vector<std::uint8_t>& b) {
        static const char* d = "0123456789ABCDEF";
        std::string s;
        for (auto x : b) {
            s += d[x >> 4];
            s += d[x & 15];
        }
        return s;
    }
    // The generated words are appended to whatever an Ok result already holds; a failed one is
    // returned as scripted. With ptr 2 and count 3 they are 0x1002, 0x1003 and 0x1004. The log
    // entry ends with the password in decimal.
    TagResult readWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank, std::uint8_t ptr,
                        std::uint8_t count, std::uint32_t password) override {
        calls.push_back("read " + hexOf(epc) + " bank " + std::to_string(bank) + " at " +
                        std::to_string(ptr) + " x" + std::to_string(count) + " pw " +
                        std::to_string(password));
        TagResult t = next();
        if (t.outcome == TagResult::Outcome::Ok) {
            for (int i = 0; i < count; ++i) {
                t.words.push_back(static_cast<std::uint16_t>(0x1000 + ptr + i));
            }
        }
        return t;
    }
    // Logs how many words came, not their values or the password, and stores nothing: a later read
    // still gives its generated words.
    TagResult writeWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank, std::uint8_t ptr,
                         const std::vector<std::uint16_t>& words, std::uint32_t) override {
        calls.push_back("write " + hexOf(epc) + " bank " + std::to_string(bank) + " at " +
                        std::to_string(ptr) + " x" + std::to_string(words.size()));
        return next();
    }
    TagResult lock(const std::vector<std::uint8_t>& epc, std::uint8_t area, std::uint8_t level,
                   std::uint32_t) override {
        calls.push_back("lock " + hexOf(epc) + " area " + std::to_string(area) + " level " +
                        std::to_string(level));
        return next();
    }
    TagResult kill(const std::vector<std::uint8_t>& epc, std::uint32_t pw) override {
        calls.push_back("kill " + hexOf(epc) + " pw " + std::to_string(pw));
        return next();
    }

private:
    FakeClock& clock_;
};

std::vector<std::uint8_t> epc96(std::uint8_t last);

// The defaults describe a ROSpec with null start and stop triggers on antenna 1; a test changes
// just the fields it is about.
struct ROSpecShape {
    std::uint32_t id = 1;
    std::uint8_t start = val::StartNull;
    std::uint32_t periodMs = 0;
    std::uint8_t stop = val::StopNull;
    std::uint32_t durationMs = 0;
    std::uint8_t aiStop = val::AIStopNull;
    std::uint32_t aiDurationMs = 0;
    // When this is empty no TagObservationTrigger is added, whatever aiStop says.
    std::vector<std::uint64_t> observation; // TagObservationTrigger fields when aiStop is 3
    std::vector<std::uint32_t> antennas = {1};
    std::optional<std::uint8_t> reportTrigger = val::ReportUponNTagsOrEndOfAISpec;
    std::uint16_t n = 1;
    // Ten flags in the field order of TagReportContentSelector.
    std::vector<std::uint64_t> selector = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
};
Param roSpec(const ROSpecShape& s);

} // namespace vq::llrp::test
