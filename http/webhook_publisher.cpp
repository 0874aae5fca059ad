#include "webhook_publisher.h"

#include "backoff.h"

#include <algorithm>

namespace vq::http {

namespace {

using Clock = std::chrono::steady_clock;

std::string itemsText(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " item" : " items");
}

} // namespace

Publisher::Publisher(PublisherOptions options, std::unique_ptr<Transport> transport)
    : options_(std::move(options)), transport_(std::move(transport)),
      queue_(options_.queueCapacity) {
    thread_ = std::thread([this] { run(); });
}

Publisher::~Publisher() {
    finish();
}

bool Publisher::publish(std::string item) {
    bool queued;
    bool nudge;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            // Too late to send; still counted, so the totals add up.
            queue_.refuse();
            if (finished_)
                final_ = queue_.counters();
            return false;
        }
        queued = queue_.push(std::move(item), Clock::now());
        // The thread waits for the first item (to start its linger time) or for a full batch;
        // between the two it sleeps on its own deadline.
        const std::size_t waiting = queue_.waiting();
        nudge = queued && (waiting == 1 || waiting == options_.batchMax);
    }
    if (nudge)
        wake_.notify_one();
    return queued;
}

Counters Publisher::finish() {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            drainDeadline_ = Clock::now() + options_.drain;
        }
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    return final_;
}

Counters Publisher::counters() const {
    std::lock_guard lock(mutex_);
    if (finished_)
        return final_;
    Counters c = queue_.counters();
    c.undelivered = queue_.size();
    return c;
}

void Publisher::reportOnce(const std::string& key, const std::string& message) {
    if (key == lastReport_)
        return;
    lastReport_ = key;
    if (options_.report)
        options_.report(message);
}

void Publisher::apply(const PostResult& result, std::size_t items) {
    const Outcome outcome = outcomeOf(result);
    {
        std::lock_guard lock(mutex_);
        switch (outcome) {
        case Outcome::Delivered:
            queue_.delivered();
            break;
        case Outcome::Refused:
            queue_.refusedBatch();
            break;
        case Outcome::Retry:
            queue_.retryLater();
            break;
        }
    }
    const std::string& where = options_.where;
    if (outcome == Outcome::Refused && refusedWith_.insert(result.status).second && options_.report)
        options_.report(where + ": the server refused a batch of " + itemsText(items) + " with " +
                        statusText(result.status) +
                        " (counted as refused, not sent again; later refusals with this status "
                        "are only counted)");
    if (outcome == Outcome::Retry) {
        // Keyed by the status or the kind of failure, so that a timeout that words its elapsed
        // time differently each attempt is still said once.
        reportOnce(std::to_string(result.status) + "/" + std::to_string(result.cause),
                   where + ": " +
                       (result.status == 0 ? result.error
                                           : "the server answered " + statusText(result.status)) +
                       "; retrying");
    } else if (!lastReport_.empty()) {
        lastReport_.clear();
        if (options_.report)
            options_.report(where + ": the server answers again");
    }
}

void Publisher::run() {
    Backoff backoff(options_.backoffFirst, options_.backoffMax);
    Clock::time_point retryAt{};
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = Clock::now();
        if (stopping_ && (queue_.size() == 0 || now >= drainDeadline_))
            break;
        // When the next batch may go: the retry pause first; then a full batch at once, a part
        // of one when its oldest item has waited the linger time or the publisher is ending.
        Clock::time_point when = Clock::time_point::max();
        if (queue_.size() > 0) {
            if (queue_.size() >= options_.batchMax || stopping_)
                when = now;
            else
                when = *queue_.oldestWaiting() + options_.linger;
            when = std::max(when, retryAt);
        }
        // A retry pause that ends after the drain time ends the publisher at the drain time.
        if (stopping_)
            when = std::min(when, drainDeadline_);
        if (when > now) {
            if (when == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, when);
            continue;
        }
        auto body = queue_.takeBatch(options_.batchMax);
        if (!body)
            continue;
        const std::size_t items = queue_.outCount();
        auto timeout = options_.requestTimeout;
        if (stopping_)
            timeout = std::min(timeout, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            drainDeadline_ - now) +
                                            std::chrono::milliseconds(1));
        lock.unlock();
        const PostResult result = transport_->post(*body, timeout);
        apply(result, items);
        if (outcomeOf(result) == Outcome::Retry) {
            retryAt = Clock::now() + backoff.failed();
        } else {
            backoff.succeeded();
            retryAt = {};
        }
        lock.lock();
    }
    queue_.close();
    final_ = queue_.counters();
    finished_ = true;
}

} // namespace vq::http
