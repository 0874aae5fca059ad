// Posts ready JSON objects (reads, events) to an HTTP endpoint from its own thread, batched as
// one JSON array per POST. publish() only queues, so the reading loop never waits on the
// network; a server that is down makes the items wait in the bounded queue and the batch is
// posted again with a growing pause until it is answered.
#pragma once

#include "batch_queue.h"
#include "transport.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace vq::http {

struct PublisherOptions {
    std::string where;                      // "webhook https://host:443", before every message
    std::size_t batchMax = 100;             // items per POST at most
    std::chrono::milliseconds linger{1000}; // the longest an item waits for a batch to fill
    std::size_t queueCapacity = 100000;
    std::chrono::milliseconds drain{5000};
    std::chrono::milliseconds backoffFirst{500};
    std::chrono::milliseconds backoffMax{60000};
    std::chrono::milliseconds requestTimeout{30000};
    // Trouble and recovery, one line each, from the publisher's thread: each cause is reported
    // once, not on every retry, and so is each status the server refuses batches with.
    std::function<void(const std::string&)> report;
};

class Publisher {
public:
    // Starts the thread, which posts through transport.
    Publisher(PublisherOptions options, std::unique_ptr<Transport> transport);
    ~Publisher(); // finish() if it was not called
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Queues one item: a JSON value, serialized. False when the queue was full and the item was
    // counted as dropped. Never waits for the network.
    bool publish(std::string item);

    // Posts what is queued without waiting for the linger time, for up to the drain time (a
    // batch whose retry falls after it is not tried again), then stops the thread. Later calls
    // return the same counters.
    Counters finish();

    Counters counters() const;

private:
    void run();
    void apply(const PostResult& result, std::size_t items);
    // Reports message unless the last report had the same key.
    void reportOnce(const std::string& key, const std::string& message);

    const PublisherOptions options_;
    std::unique_ptr<Transport> transport_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    BatchQueue queue_;
    bool stopping_ = false;
    bool finished_ = false;
    std::chrono::steady_clock::time_point drainDeadline_;
    Counters final_;
    std::string lastReport_;     // the key of the last trouble reported; publisher thread only
    std::set<long> refusedWith_; // statuses already reported; publisher thread only
    std::thread thread_;
};

} // namespace vq::http
