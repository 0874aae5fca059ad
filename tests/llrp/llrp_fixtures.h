// A fake device and clock for the LLRP reader, and the ROSpec a typical client adds.
#pragma once

#include "llrp/reader.h"

#include <deque>

namespace vq::llrp::test {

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
    explicit FakeOps(FakeClock& clock) : clock_(clock) {}
    std::vector<std::vector<std::uint8_t>> field;
    std::deque<Round> script;
    bool lost = false;
    int roundMs = 10;
    int rounds = 0;
    std::vector<std::uint8_t> powers;

    Round inventory() override {
        ++rounds;
        clock_.advanceMs(roundMs);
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

private:
    FakeClock& clock_;
};

std::vector<std::uint8_t> epc96(std::uint8_t last);

struct ROSpecShape {
    std::uint32_t id = 1;
    std::uint8_t start = val::StartNull;
    std::uint32_t periodMs = 0;
    std::uint8_t stop = val::StopNull;
    std::uint32_t durationMs = 0;
    std::uint8_t aiStop = val::AIStopNull;
    std::uint32_t aiDurationMs = 0;
    std::vector<std::uint64_t> observation; // TagObservationTrigger fields when aiStop is 3
    std::vector<std::uint32_t> antennas = {1};
    std::optional<std::uint8_t> reportTrigger = val::ReportUponNTagsOrEndOfAISpec;
    std::uint16_t n = 1;
    std::vector<std::uint64_t> selector = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
};
Param roSpec(const ROSpecShape& s);

} // namespace vq::llrp::test
