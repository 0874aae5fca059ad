/*
 * Keeps messages in a deque whose positions map to running sequence numbers, with frontSeq_ naming
 * the front entry. takeToSend moves a cursor over them, sent ties a transport id to a number, and
 * acknowledged resolves that id and trims the front. Losing the connection only rewinds the
 * cursor.
 */
#include "send_queue.h"

namespace vq::mqtt {

SendQueue::SendQueue(std::size_t capacity) : capacity_(capacity) {}

bool SendQueue::push(std::string payload) {
    ++counters_.produced;
    if (entries_.size() >= capacity_) {
        ++counters_.dropped;
        return false;
    }
    entries_.push_back(Entry{std::move(payload)});
    return true;
}

std::vector<SendQueue::Outgoing> SendQueue::takeToSend(std::size_t window) {
    std::vector<Outgoing> out;
    const std::uint64_t end = frontSeq_ + entries_.size();
    while (mids_.size() + out.size() < window && nextToSend_ < end) {
        Entry& e = entries_[nextToSend_ - frontSeq_];
        // After a rewind the cursor can pass entries acknowledged out of order; sending those
        // again would duplicate them.
        if (!e.acked)
            out.push_back({nextToSend_, &e.payload});
        ++nextToSend_;
    }
    return out;
}

void SendQueue::sent(std::uint64_t seq, int mid) {
    mids_[mid] = seq;
}

void SendQueue::unsent(std::uint64_t seq) {
    if (seq < nextToSend_)
        nextToSend_ = seq;
}

bool SendQueue::acknowledged(int mid, bool refused) {
    const auto it = mids_.find(mid);
    if (it == mids_.end())
        return false;
    const std::uint64_t seq = it->second;
    mids_.erase(it);
    if (seq < frontSeq_)
        return true;
    Entry& e = entries_[seq - frontSeq_];
    if (e.acked)
        return true;
    e.acked = true;
    ++(refused ? counters_.refused : counters_.delivered);
    ++ackedInQueue_;
    // Only an acknowledged front is removed, so indexes stay seq - frontSeq_: with 5, 6, 7 queued,
    // acknowledging 6 removes nothing, then 5 removes both.
    while (!entries_.empty() && entries_.front().acked) {
        entries_.pop_front();
        ++frontSeq_;
        --ackedInQueue_;
    }
    if (nextToSend_ < frontSeq_)
        nextToSend_ = frontSeq_;
    return true;
}

void SendQueue::connectionLost() {
    mids_.clear();
    nextToSend_ = frontSeq_;
}

void SendQueue::close() {
    counters_.undelivered = size();
    mids_.clear();
}

} // namespace vq::mqtt
