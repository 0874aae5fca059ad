// The webhook publisher's own queue: every item stays here from push() until the server
// answered the POST that carried it, so a connection lost with a batch in flight loses nothing:
// the batch is posted again. One batch is out at a time, so items reach the server in order.
// Not thread-safe; the publisher guards it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vq::http {

// produced = delivered + dropped + refused + undelivered, always.
struct Counters {
    std::uint64_t produced = 0;    // handed to publish()
    std::uint64_t delivered = 0;   // in a POST the server answered with 2xx
    std::uint64_t dropped = 0;     // refused because the queue was full, or the publisher ended
    std::uint64_t refused = 0;     // in a POST the server refused for good (4xx)
    std::uint64_t undelivered = 0; // still queued when the publisher ended
};

class BatchQueue {
public:
    using Clock = std::chrono::steady_clock;

    // capacity counts every item not yet answered, in the batch out or waiting.
    explicit BatchQueue(std::size_t capacity);

    // Appends an item (one serialized JSON value), or counts it as dropped when the queue is
    // full: the newest item is the one lost, so what is queued keeps its order.
    bool push(std::string item, Clock::time_point at);
    // Counts an item that arrived too late to be queued (the publisher is ending).
    void refuse() {
        ++counters_.produced;
        ++counters_.dropped;
    }

    // The oldest items, at most max, as one JSON array, marked as out; nothing when a batch is
    // already out or the queue is empty.
    std::optional<std::string> takeBatch(std::size_t max);
    // The server's answer to the batch out: taken (2xx), refused for good (4xx), or none that
    // settles it (5xx, no connection): the batch goes back to the front, to be posted again.
    void delivered();
    void refusedBatch();
    void retryLater();
    // The publisher ended: what is left counts as undelivered.
    void close();

    std::size_t size() const { return items_.size(); }
    std::size_t outCount() const { return out_; }
    bool batchOut() const { return out_ > 0; }
    // When the oldest item not out was queued; nothing when every item is out.
    std::optional<Clock::time_point> oldestWaiting() const;
    std::size_t waiting() const { return items_.size() - out_; }
    const Counters& counters() const { return counters_; }

private:
    struct Item {
        std::string text;
        Clock::time_point at;
    };
    void removeOut();

    std::size_t capacity_;
    std::deque<Item> items_;
    std::size_t out_ = 0; // the first out_ items are the batch out
    Counters counters_;
};

} // namespace vq::http
