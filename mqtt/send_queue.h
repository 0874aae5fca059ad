// The publisher's own queue: every read stays here from publish() until the broker acknowledged
// it, so a connection lost with messages in flight loses nothing: they are sent again on the
// next connection. Not thread-safe; the publisher guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace vq::mqtt {

// produced = delivered + dropped + refused + undelivered, always.
struct Counters {
    std::uint64_t produced = 0;    // handed to publish()
    std::uint64_t delivered = 0;   // acknowledged by the broker (PUBACK, a success reason code)
    std::uint64_t dropped = 0;     // refused because the queue was full
    std::uint64_t refused = 0;     // the broker's PUBACK refused it (reason code 0x80 or above)
    std::uint64_t undelivered = 0; // still queued when the publisher ended
};

class SendQueue {
public:
    // capacity counts every message not yet acknowledged, in flight or waiting.
    explicit SendQueue(std::size_t capacity);

    // Appends a message, or counts it as dropped when the queue is full (the newest message is
    // the one lost, so what is queued keeps its order).
    bool push(std::string payload);
    // Counts a message that arrived too late to be queued (the publisher is ending).
    void refuse() {
        ++counters_.produced;
        ++counters_.dropped;
    }

    struct Outgoing {
        std::uint64_t seq;
        const std::string* payload; // stable until acknowledged() or reset
    };
    // Up to `window - inFlight()` messages, oldest first, not yet sent on this connection.
    std::vector<Outgoing> takeToSend(std::size_t window);
    // The transport's id for a message taken with takeToSend.
    void sent(std::uint64_t seq, int mid);
    // A message could not be handed to the transport; it is sent again later.
    void unsent(std::uint64_t seq);
    // The broker answered mid: it took the message, or refused it for good (a refusal is not
    // sent again: the broker would refuse it again). Unknown ids (the status message, a stale
    // id) are ignored; returns whether mid was a message of the queue.
    bool acknowledged(int mid, bool refused = false);
    // The connection is gone: whatever is in flight will be sent again, in order.
    void connectionLost();
    // The publisher ended: what is left counts as undelivered.
    void close();

    std::size_t size() const { return entries_.size() - ackedInQueue_; }
    std::size_t inFlight() const { return mids_.size(); }
    bool hasUnsent() const { return nextToSend_ < frontSeq_ + entries_.size(); }
    const Counters& counters() const { return counters_; }

private:
    struct Entry {
        std::string payload;
        bool acked = false;
    };
    std::size_t capacity_;
    std::deque<Entry> entries_;
    std::uint64_t frontSeq_ = 0;   // seq of entries_.front()
    std::uint64_t nextToSend_ = 0; // seq of the first message not sent on this connection
    std::size_t ackedInQueue_ = 0; // acknowledged but behind an older unacknowledged one
    std::unordered_map<int, std::uint64_t> mids_;
    Counters counters_;
};

} // namespace vq::mqtt
