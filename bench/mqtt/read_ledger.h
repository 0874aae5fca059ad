// What a subscriber to the reads of many publishers saw: each read once by its key (COM number,
// round, index), the duplicates, and how late each read arrived after the time it carries.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vq::bench {

using WallClock = std::chrono::system_clock;

// The fields of a read message that identify it and date it.
struct ReadMessage {
    WallClock::time_point time; // whole milliseconds, as the message carries them
    std::uint64_t round = 0;
    int index = 0;
    int com = 0;
};

// Nothing when the payload is not the JSON object of a read.
std::optional<ReadMessage> parseReadMessage(std::string_view payload);

class ReadLedger {
public:
    // Called from the subscriber's network thread for every message.
    void add(std::string_view payload, WallClock::time_point arrival);

    // From now on, remembers when the first read made at or after `from` arrives.
    void watchReadsFrom(WallClock::time_point from);
    std::optional<WallClock::time_point> firstWatchedArrival() const;

    std::uint64_t distinct() const;
    std::uint64_t distinct(int com) const;
    std::uint64_t duplicates() const;
    std::uint64_t unreadable() const;
    double meanPayloadBytes() const;
    // Milliseconds from a read's time to its first arrival, one per distinct read.
    std::vector<double> latenciesMs() const;

private:
    mutable std::mutex mutex_;
    std::unordered_set<std::uint64_t> seen_;
    std::map<int, std::uint64_t> distinctPerCom_;
    std::uint64_t duplicates_ = 0;
    std::uint64_t unreadable_ = 0;
    std::uint64_t payloadBytes_ = 0;
    std::vector<double> latenciesMs_;
    std::optional<WallClock::time_point> watchFrom_;
    std::optional<WallClock::time_point> firstWatchedArrival_;
};

} // namespace vq::bench
