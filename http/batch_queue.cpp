#include "batch_queue.h"

namespace vq::http {

BatchQueue::BatchQueue(std::size_t capacity) : capacity_(capacity) {}

bool BatchQueue::push(std::string item, Clock::time_point at) {
    ++counters_.produced;
    if (items_.size() >= capacity_) {
        ++counters_.dropped;
        return false;
    }
    items_.push_back(Item{std::move(item), at});
    return true;
}

std::optional<std::string> BatchQueue::takeBatch(std::size_t max) {
    if (out_ > 0 || items_.empty() || max == 0)
        return std::nullopt;
    const std::size_t n = std::min(max, items_.size());
    std::size_t bytes = 2;
    for (std::size_t i = 0; i < n; ++i)
        bytes += items_[i].text.size() + 1;
    std::string body;
    body.reserve(bytes);
    body += '[';
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            body += ',';
        body += items_[i].text;
    }
    body += ']';
    out_ = n;
    return body;
}

void BatchQueue::removeOut() {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(out_));
    out_ = 0;
}

void BatchQueue::delivered() {
    counters_.delivered += out_;
    removeOut();
}

void BatchQueue::refusedBatch() {
    counters_.refused += out_;
    removeOut();
}

void BatchQueue::retryLater() {
    out_ = 0;
}

void BatchQueue::close() {
    counters_.undelivered = items_.size();
    items_.clear();
    out_ = 0;
}

std::optional<BatchQueue::Clock::time_point> BatchQueue::oldestWaiting() const {
    if (out_ >= items_.size())
        return std::nullopt;
    return items_[out_].at;
}

} // namespace vq::http
