// The publisher's queue: bounded, nothing lost on a dropped connection, totals that add up.
#include "mqtt/send_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using vq::mqtt::SendQueue;

namespace {

std::vector<std::string> payloads(const std::vector<SendQueue::Outgoing>& out) {
    std::vector<std::string> p;
    for (const auto& o : out)
        p.push_back(*o.payload);
    return p;
}

using Strings = std::vector<std::string>;

TEST(SendQueue, FullQueueDropsTheNewestAndKeepsOrder) {
    SendQueue q(3);
    for (const char* p : {"a", "b", "c", "d", "e"})
        q.push(p);
    EXPECT_EQ(q.counters().produced, 5u);
    EXPECT_EQ(q.counters().dropped, 2u);
    EXPECT_EQ(payloads(q.takeToSend(10)), (Strings{"a", "b", "c"}));
}

TEST(SendQueue, InFlightMessagesCountAgainstTheBoundUntilAcknowledged) {
    SendQueue q(2);
    q.push("a");
    q.push("b");
    auto out = q.takeToSend(10);
    q.sent(out[0].seq, 1);
    q.sent(out[1].seq, 2);
    EXPECT_FALSE(q.push("c")); // both still in flight
    q.acknowledged(1);
    EXPECT_TRUE(q.push("d"));
    EXPECT_EQ(q.counters().delivered, 1u);
    EXPECT_EQ(q.size(), 2u);
}

TEST(SendQueue, TheWindowLimitsWhatIsInFlight) {
    SendQueue q(100);
    for (int i = 0; i < 10; ++i)
        q.push(std::to_string(i));
    auto out = q.takeToSend(4);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < out.size(); ++i)
        q.sent(out[i].seq, 100 + static_cast<int>(i));
    EXPECT_TRUE(q.takeToSend(4).empty());
    q.acknowledged(101); // out of order: frees a slot, the front stays
    EXPECT_EQ(payloads(q.takeToSend(4)), (Strings{"4"}));
}

TEST(SendQueue, ALostConnectionSendsAgainWhatWasNotAcknowledgedInOrder) {
    SendQueue q(100);
    for (const char* p : {"a", "b", "c", "d", "e"})
        q.push(p);
    auto out = q.takeToSend(4);
    for (std::size_t i = 0; i < out.size(); ++i)
        q.sent(out[i].seq, static_cast<int>(i + 1));
    q.acknowledged(2); // "b" arrived, "a", "c" and "d" are in doubt
    q.connectionLost();
    q.acknowledged(1); // a late id from the old connection means nothing now
    EXPECT_EQ(payloads(q.takeToSend(10)), (Strings{"a", "c", "d", "e"}));
    EXPECT_EQ(q.counters().delivered, 1u);
}

TEST(SendQueue, AMessageTheTransportRefusedIsSentAgain) {
    SendQueue q(10);
    for (const char* p : {"a", "b", "c"})
        q.push(p);
    auto out = q.takeToSend(10);
    q.sent(out[0].seq, 7);
    q.unsent(out[1].seq);
    EXPECT_EQ(payloads(q.takeToSend(10)), (Strings{"b", "c"}));
}

TEST(SendQueue, CloseCountsWhatIsLeftAsUndelivered) {
    SendQueue q(10);
    for (const char* p : {"a", "b", "c"})
        q.push(p);
    auto out = q.takeToSend(10);
    q.sent(out[0].seq, 1);
    q.sent(out[1].seq, 2);
    q.acknowledged(1);
    q.close();
    EXPECT_EQ(q.counters().undelivered, 2u);
    q.refuse();
    const auto c = q.counters();
    EXPECT_EQ(c.produced, c.delivered + c.dropped + c.refused + c.undelivered);
}

// A PUBACK that refuses the message (an access list that denies the topic) ends it: counted as
// refused, never sent again, and its place in the queue is free.
TEST(SendQueue, AMessageTheBrokerRefusedIsCountedAndNotSentAgain) {
    SendQueue q(2);
    q.push("a");
    q.push("b");
    auto out = q.takeToSend(10);
    q.sent(out[0].seq, 1);
    q.sent(out[1].seq, 2);
    EXPECT_TRUE(q.acknowledged(1, true));
    EXPECT_TRUE(q.acknowledged(2));
    EXPECT_FALSE(q.acknowledged(3, true)) << "an id the queue never sent";
    EXPECT_TRUE(q.push("c"));
    q.connectionLost();
    EXPECT_EQ(payloads(q.takeToSend(10)), (Strings{"c"}));
    const auto& c = q.counters();
    EXPECT_EQ(c.delivered, 1u);
    EXPECT_EQ(c.refused, 1u);
}

// Random pushes, sends, acknowledgements and refusals in any order and lost connections: every
// message is answered at most once, sending order after a loss starts again at the oldest
// unacknowledged, the bound holds, and the totals add up.
TEST(SendQueue, RandomHistoriesKeepTheInvariants) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const std::size_t capacity = 1 + rng() % 50;
        SendQueue q(capacity);
        std::map<int, std::string> inFlight; // mid -> payload
        std::set<std::string> answered;      // acknowledged or refused by the broker
        std::uint64_t refused = 0;
        int nextPayload = 0;
        int nextMid = 1;
        int lastSent = -1;
        for (int step = 0; step < 3000; ++step) {
            switch (rng() % 5) {
            case 0:
            case 1:
                q.push(std::to_string(nextPayload++));
                break;
            case 2:
                for (const auto& o : q.takeToSend(1 + rng() % 8)) {
                    const int value = std::stoi(*o.payload);
                    ASSERT_GT(value, lastSent) << "sent out of order";
                    ASSERT_FALSE(answered.count(*o.payload)) << "sent after the broker's answer";
                    lastSent = value;
                    q.sent(o.seq, nextMid);
                    inFlight[nextMid++] = *o.payload;
                }
                break;
            case 3:
                if (!inFlight.empty()) {
                    auto it = std::next(inFlight.begin(), rng() % inFlight.size());
                    ASSERT_TRUE(answered.insert(it->second).second);
                    const bool refuse = rng() % 4 == 0;
                    refused += refuse ? 1 : 0;
                    q.acknowledged(it->first, refuse);
                    inFlight.erase(it);
                }
                break;
            case 4:
                if (rng() % 10 == 0) {
                    q.connectionLost();
                    inFlight.clear();
                    lastSent = -1;
                }
                break;
            }
            ASSERT_LE(q.size(), capacity);
            ASSERT_EQ(q.inFlight(), inFlight.size());
            const auto& c = q.counters();
            ASSERT_EQ(c.produced, c.delivered + c.dropped + c.refused + q.size());
            ASSERT_EQ(c.refused, refused);
            ASSERT_EQ(c.delivered + c.refused, answered.size());
        }
    }
}

} // namespace
