// What the read stream hands to its sinks: one inventory round with the tags it read, or a
// round that failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vq::reads {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;
// Where the stream takes its time from; tests pass a fake one.
using ClockFunction = std::function<TimePoint()>;
// EPC bytes -> a URI; an empty function means no decoding.
using Decoder = std::function<std::string(std::span<const std::uint8_t>)>;

struct TagRead {
    TimePoint time;      // when the answer of its round arrived
    std::uint64_t round; // from 1
    int index;           // from 1, in the order of the reader's answer
    std::string epc;     // upper-case hex
    std::string uri;     // empty unless decoding is on
    int com;
};

struct Round {
    TimePoint time;
    std::uint64_t number;
    int com;
    std::string device;  // the device the COM number stands for, "" when not known
    std::int32_t result; // the driver's result code
    std::string resultText;
    std::string detail; // the driver's explanation of a failure, when it gave one
    bool failed;        // the result carries no tag records
    int reportedTags;   // the count the driver reported, as the text output shows it
    std::vector<TagRead> reads;
};

} // namespace vq::reads
