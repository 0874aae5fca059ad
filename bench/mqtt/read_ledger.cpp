/*
 * Turns the subscriber's JSON messages into counts of distinct and repeated reads, latencies and
 * the arrival of the first watched read. add() parses each payload, drops repeats by a 64-bit key
 * and updates the totals; the accessors return copies. One mutex guards the totals, so messages
 * can arrive on one thread while another polls.
 */
#include "read_ledger.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vq::bench {

namespace {

// Finds the first "name": in the text and parses the number right behind it. It is no JSON parser:
// a space after the colon makes it return nothing.
template <typename T> std::optional<T> numberAfter(std::string_view text, std::string_view name) {
    const std::string key = "\"" + std::string(name) + "\":";
    const auto at = text.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const char* first = text.data() + at + key.size();
    T value{};
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc{} || end == first)
        return std::nullopt;
    return value;
}

// "2026-12-15T21:04:05.123Z"
std::optional<WallClock::time_point> isoTimeAfter(std::string_view text) {
    constexpr std::string_view key = "\"time\":\"";
    const auto at = text.find(key);
    if (at == std::string_view::npos || text.size() < at + key.size() + 24)
        return std::nullopt;
    const std::string_view t = text.substr(at + key.size(), 24);
    int parts[7];
    // Offsets and widths of year, month, day, hour, minute, second and millisecond within the 24
    // characters. Each field must be digits over its full width, or the time is rejected.
    const std::size_t starts[7] = {0, 5, 8, 11, 14, 17, 20};
    const std::size_t lengths[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int i = 0; i < 7; ++i) {
        const char* first = t.data() + starts[i];
        const auto [end, ec] = std::from_chars(first, first + lengths[i], parts[i]);
        if (ec != std::errc{} || end != first + lengths[i])
            return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{year{parts[0]}, month{static_cast<unsigned>(parts[1])},
                              day{static_cast<unsigned>(parts[2])}};
    if (!date.ok() || t[23] != 'Z')
        return std::nullopt;
    return sys_days{date} + hours{parts[3]} + minutes{parts[4]} + seconds{parts[5]} +
           milliseconds{parts[6]};
}

// Room for 2^40 rounds of 65535 reads on COM1 to COM255.
std::uint64_t keyOf(const ReadMessage& r) {
    // COM in the top 8 bits, round in the next 40, index in the low 16: COM 3, round 2, index 5
    // gives 0x0300000000020005. Higher round bits are cut off, so round 2^40 would share its key
    // with round 0.
    return (static_cast<std::uint64_t>(r.com) << 56) | ((r.round & ((1ULL << 40) - 1)) << 16) |
           static_cast<std::uint64_t>(r.index);
}

} // namespace

std::optional<ReadMessage> parseReadMessage(std::string_view payload) {
    const auto time = isoTimeAfter(payload);
    const auto round = numberAfter<std::uint64_t>(payload, "round");
    const auto index = numberAfter<int>(payload, "index");
    const auto com = numberAfter<int>(payload, "com");
    // The limits match the widths in keyOf(); a larger or negative index or COM would spill into
    // the neighbouring fields and make different reads look alike.
    if (!time || !round || !index || !com || *index < 0 || *index > 0xFFFF || *com < 0 ||
        *com > 0xFF)
        return std::nullopt;
    return ReadMessage{*time, *round, *index, *com};
}

void ReadLedger::add(std::string_view payload, WallClock::time_point arrival) {
    const auto read = parseReadMessage(payload);
    std::lock_guard lock(mutex_);
    if (!read) {
        ++unreadable_;
        return;
    }
    // QoS 1 may deliver a message more than once. A repeat is only counted here, so the per-COM
    // counts, payload bytes and latencies cover first arrivals alone.
    if (!seen_.insert(keyOf(*read)).second) {
        ++duplicates_;
        return;
    }
    ++distinctPerCom_[read->com];
    payloadBytes_ += payload.size();
    latenciesMs_.push_back(std::chrono::duration<double, std::milli>(arrival - read->time).count());
    // Only the first match after watchReadsFrom() is kept; reads dated before the limit, such as a
    // backlog still coming in, don't set it.
    if (watchFrom_ && !firstWatchedArrival_ && read->time >= *watchFrom_)
        firstWatchedArrival_ = arrival;
}

void ReadLedger::watchReadsFrom(WallClock::time_point from) {
    std::lock_guard lock(mutex_);
    watchFrom_ = from;
    firstWatchedArrival_.reset();
}

std::optional<WallClock::time_point> ReadLedger::firstWatchedArrival() const {
    std::lock_guard lock(mutex_);
    return firstWatchedArrival_;
}

std::uint64_t ReadLedger::distinct() const {
    std::lock_guard lock(mutex_);
    return seen_.size();
}

std::uint64_t ReadLedger::distinct(int com) const {
    std::lock_guard lock(mutex_);
    const auto it = distinctPerCom_.find(com);
    return it == distinctPerCom_.end() ? 0 : it->second;
}

std::uint64_t ReadLedger::duplicates() const {
    std::lock_guard lock(mutex_);
    return duplicates_;
}

std::uint64_t ReadLedger::unreadable() const {
    std::lock_guard lock(mutex_);
    return unreadable_;
}

double ReadLedger::meanPayloadBytes() const {
    std::lock_guard lock(mutex_);
    return seen_.empty() ? 0.0 : static_cast<double>(payloadBytes_) / seen_.size();
}

std::vector<double> ReadLedger::latenciesMs() const {
    std::lock_guard lock(mutex_);
    return latenciesMs_;
}

} // namespace vq::bench
