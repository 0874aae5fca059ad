// Inventory rounds of the driver turned into read events and counters, handed to every sink.
// The reading loop calls addRound() from one thread; snapshot() may be called from any thread
// (the live table draws while a round is under way).
#pragma once

#include "reads/read_counters.h"
#include "reads/read_event.h"
#include "reads/read_sink.h"
#include "reads/tag_filter.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vq::reads {

// What Inventory_G2 gave back for one round.
struct RoundAnswer {
    std::int32_t result = 0;
    std::span<const std::uint8_t> list; // the driver's EPC list buffer
    std::int32_t totalLength = 0;
    std::int32_t tagCount = 0;
    std::string detail; // the driver's explanation of a failure, if any
};

class ReadStream {
public:
    // Starts counting now (by `clock`). With a decoder each tag is decoded once, when first
    // seen, and every read carries the URI.
    ReadStream(int com, ClockFunction clock, Decoder decoder = {});

    // The sink must outlive the stream's use.
    void addSink(ReadSink& sink);

    // The text of a result code that rounds carry; by default the window's texts
    // (ReturnCodeText). The command line names the reader's statuses in its own words.
    void setResultText(std::function<std::string(std::uint8_t code)> text);

    // Stamps the round with the clock, hands it to the sinks and counts it: its reads as far as
    // every sink took them (an output that gave up on the last lines of a run has not written
    // them, and the counts say what was written). Returns the round with the reads counted.
    Round addRound(const RoundAnswer& answer);

    // Reads of tags the filter refuses are dropped before anything sees or counts them; they keep
    // their index (the place in the reader's answer), and a round's tag count is then of the
    // reads that passed.
    void setFilter(TagFilter filter) { filter_ = std::move(filter); }
    // The device the port stands for ("/dev/ttyUSB0"), which every round carries.
    void setDevice(std::string device) { device_ = std::move(device); }

    // The driver's count of reconnections of this port so far.
    void setReconnections(std::uint64_t total);

    Snapshot snapshot(bool withTags = true) const;

    // Hands the final counts to every sink; returns them.
    Snapshot finish();

    // True while every sink delivered what it was given.
    bool sinksOk() const;

    bool decoding() const { return static_cast<bool>(decoder_); }

private:
    int com_;
    std::string device_;
    ClockFunction clock_;
    Decoder decoder_;
    std::function<std::string(std::uint8_t)> resultText_;
    std::vector<ReadSink*> sinks_;
    TagFilter filter_;
    mutable std::mutex mutex_; // guards counters_ and rounds_
    ReadCounters counters_;
    std::uint64_t rounds_ = 0;
};

} // namespace vq::reads
