// Publishers feeding one broker and one subscriber, as many readers on many machines would:
//  1. delivery and latency: N publishers at a steady read rate, the broker restarted twice;
//  2. outage: one publisher while the broker is away, its memory within the queue bound, and
//     what it delivers once the broker is back.
// Prints the figures; asserts nothing about time.
#include "broker_process.h"
#include "figures.h"
#include "mqtt/publisher.h"
#include "mqtt/topics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// With these defaults the first run produces about 8 x 200 x 60 = 96,000 reads. The outage run
// offers 2000 x 60 = 120,000, which is 20,000 more than the queue's capacity, so it also shows
// what happens at the bound.
struct Settings {
    int publishers = 8;
    double seconds = 60;
    double rate = 200; // reads per second and publisher
    double outageSeconds = 60;
    double outageRate = 2000;
    std::size_t queue = 100000;
};

// Seen::add subtracts this stamp from the arrival time, so both have to come from the same clock.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// A read as the command line will publish it: the fields of a read event in one JSON object.
std::string readJson(int com, std::int64_t seq) {
    // The fields t, com and seq must stay first and in this order, because Seen::add scans the
    // start of the text by position. The EPC ends in seq as eight hex digits: seq 26 gives
    // 0000001A, 24 digits in all.
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"t\":%" PRId64 ",\"com\":%d,\"seq\":%" PRId64
                  ",\"time\":\"2026-12-15T22:00:00.000Z\",\"round\":%" PRId64
                  ",\"index\":0,\"epc\":\"E2801105200074A1%08" PRIX64 "\",\"port\":\"COM%d\"}",
                  nowNs(), com, seq, seq, static_cast<std::uint64_t>(seq), com);
    return buf;
}

// Covers this whole process, so the subscriber and the records in Seen are in the figure along
// with the publisher.
long rssKiB() {
    return vq::bench::procStatusKiB(::getpid(), "VmRSS");
}

using vq::bench::percentile;

// What the subscriber saw, per publisher: which reads, how late, how often twice.
class Seen {
public:
    // One row of flags per publisher; com numbers start at 1, so com 1 uses row 0.
    explicit Seen(int publishers) : seen_(publishers) {}
    void add(const vq::test::ReceivedMessage& m) {
        const auto at =
            std::chrono::duration_cast<std::chrono::nanoseconds>(m.at.time_since_epoch()).count();
        std::int64_t t = 0, seq = 0;
        int com = 0;
        // All three values must be read, or the message is ignored; the rest of the JSON is not
        // looked at.
        if (std::sscanf(m.payload.c_str(), "{\"t\":%" SCNd64 ",\"com\":%d,\"seq\":%" SCNd64, &t,
                        &com, &seq) != 3)
            return;
        std::lock_guard lock(mutex_);
        auto& s = seen_.at(static_cast<std::size_t>(com - 1));
        // Reads may come out of order. When seq 7 meets a row of 5 flags, the row grows to 8, and
        // 5 and 6 stay unseen until they arrive themselves.
        if (static_cast<std::size_t>(seq) >= s.size())
            s.resize(static_cast<std::size_t>(seq) + 1, false);
        // A repeat raises only the duplicate count. It leaves no latency, so redelivered reads do
        // not distort the percentiles.
        if (s[static_cast<std::size_t>(seq)]) {
            ++duplicates_;
            return;
        }
        s[static_cast<std::size_t>(seq)] = true;
        ++distinct_;
        // Nanoseconds to milliseconds: a difference of 2,500,000 is stored as 2.5.
        latencies_.push_back({t, static_cast<double>(at - t) / 1e6});
    }
    std::uint64_t distinct() const {
        std::lock_guard lock(mutex_);
        return distinct_;
    }
    std::uint64_t duplicates() const {
        std::lock_guard lock(mutex_);
        return duplicates_;
    }
    // Read time (steady clock, ns) and latency in ms of every first sighting.
    struct Latency {
        std::int64_t readNs;
        double ms;
    };
    // Returns a copy made under the lock, so the caller can walk through it while add() goes on
    // appending.
    std::vector<Latency> latencies() const {
        std::lock_guard lock(mutex_);
        return latencies_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<bool>> seen_;
    std::uint64_t distinct_ = 0;
    std::uint64_t duplicates_ = 0;
    std::vector<Latency> latencies_;
};

// The publishers' connection reports, counted: with a restart, each one reports the loss, the
// refusals and the recovery.
std::atomic<int> reportLines{0};

// The reads topic depends on com and has to match the subscribers' filter vq-uhf/+/reads. The
// report callback only raises an atomic counter, so several publishers can call it at once.
vq::mqtt::PublisherOptions publisherOptions(std::uint16_t port, int com, std::size_t queue) {
    vq::mqtt::PublisherOptions o;
    o.broker.host = "127.0.0.1";
    o.broker.port = port;
    o.readsTopic = vq::mqtt::defaultReadsTopic(com);
    o.queueCapacity = queue;
    o.drain = 20s;
    o.report = [](const std::string&) { ++reportLines; };
    return o;
}

// The sign printed at the end is a check of the books: 100 produced against 90 delivered, 8
// dropped, 0 refused and 2 undelivered gives "=", and a read unaccounted for gives "!=".
void printCounters(const char* what, const vq::mqtt::Counters& c) {
    std::printf("%s: produced %" PRIu64 ", delivered %" PRIu64 ", dropped %" PRIu64
                ", refused %" PRIu64 ", undelivered %" PRIu64
                " (produced %s delivered + dropped + refused + undelivered)\n",
                what, c.produced, c.delivered, c.dropped, c.refused, c.undelivered,
                c.produced == c.delivered + c.dropped + c.refused + c.undelivered ? "=" : "!=");
}

// Each publisher gets a thread of its own that produces reads at a fixed pace, while this thread
// restarts the broker. Then the threads stop, the publishers finish, and the subscriber gets time
// to catch up before the figures are taken.
void deliveryAndLatency(const Settings& s) {
    std::printf("== %d publishers x %.0f reads/s for %.0f s, broker restarted twice ==\n",
                s.publishers, s.rate, s.seconds);
    vq::test::BrokerProcess::Config config;
    // Without persistence mosquitto forgets sessions and waiting messages when it stops, and the
    // restarts would lose reads.
    config.persistence = true;
    vq::test::BrokerProcess broker(config);
    // Declared before the subscriber, whose callback refers to it, and therefore destroyed after
    // it.
    Seen seen(s.publishers);
    vq::test::Subscriber sub(broker.port(), "vq-uhf/+/reads", "vq-bench-subscriber", {}, {},
                             [&](const auto& m) { seen.add(m); });
    // No read may be published before the subscription stands: the subscriber would miss it, and
    // it would look like a loss.
    if (!sub.waitSubscribed(5s)) {
        std::printf("subscriber did not subscribe\n");
        std::exit(1);
    }
    std::vector<std::unique_ptr<vq::mqtt::Publisher>> publishers;
    for (int i = 1; i <= s.publishers; ++i)
        publishers.push_back(
            std::make_unique<vq::mqtt::Publisher>(publisherOptions(broker.port(), i, s.queue)));

    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    readers.reserve(static_cast<std::size_t>(s.publishers));
    // At 200 reads per second this is 5,000,000 ns, or 5 ms.
    const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / s.rate));
    for (int i = 0; i < s.publishers; ++i)
        readers.emplace_back([&, i] {
            auto next = Clock::now();
            for (std::int64_t seq = 0; !stop; ++seq) {
                publishers[static_cast<std::size_t>(i)]->publish(readJson(i + 1, seq));
                // The next moment is reckoned from the last planned one, not from now, so the time
                // publish() takes does not slow the rate. A thread that falls behind catches up
                // without pausing.
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    const auto start = Clock::now();
    const auto total = std::chrono::duration<double>(s.seconds);
    // From each stop of the broker until every publisher is connected again; reads made later
    // may still wait behind the backlog of the outage.
    std::vector<std::pair<std::int64_t, std::int64_t>> outages;
    for (int restart = 1; restart <= 2; ++restart) {
        // The stops fall at one third and two thirds of the run: after 20 s and 40 s of 60.
        std::this_thread::sleep_until(start + total * restart / 3);
        const std::int64_t down = nowNs();
        broker.stop();
        std::this_thread::sleep_for(1s);
        // The publishers hold the port they were given at the start, so the broker has to come
        // back on the same one.
        broker.start();
        while (!std::all_of(publishers.begin(), publishers.end(),
                            [](const auto& p) { return p->connected(); }))
            std::this_thread::sleep_for(1ms);
        outages.emplace_back(down, nowNs());
        std::printf("  broker restarted (%d) after %.1f s, down 1 s\n", restart,
                    std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::this_thread::sleep_until(start + total);
    // The threads are joined before any finish(), so no read is published to a publisher that is
    // already finishing.
    stop = true;
    for (auto& r : readers)
        r.join();
    vq::mqtt::Counters sum;
    for (auto& p : publishers) {
        const auto c = p->finish();
        sum.produced += c.produced;
        sum.delivered += c.delivered;
        sum.dropped += c.dropped;
        sum.undelivered += c.undelivered;
    }
    // What the publishers count as delivered may still be on its way from the broker to the
    // subscriber, so wait for it, but no longer than 20 s.
    const auto waitEnd = Clock::now() + 20s;
    while (seen.distinct() < sum.delivered && Clock::now() < waitEnd)
        std::this_thread::sleep_for(50ms);
    printCounters("all publishers", sum);
    // Reading and resetting in one step lets a later run count from zero.
    std::printf("connection reports: %d\n", reportLines.exchange(0));
    std::printf("delivered/produced: %.6f\n",
                sum.produced ? static_cast<double>(sum.delivered) / sum.produced : 0.0);
    // The counts are unsigned, so the comparison keeps the difference at 0 when the subscriber has
    // seen more than was counted as delivered.
    std::printf("subscriber: %" PRIu64 " distinct reads (%" PRIu64
                " delivered reads not seen), %" PRIu64 " duplicates\n",
                seen.distinct(),
                sum.delivered > seen.distinct() ? sum.delivered - seen.distinct() : 0,
                seen.duplicates());
    std::vector<double> all, steady;
    for (const auto& l : seen.latencies()) {
        all.push_back(l.ms);
        // Sorted by when the read was made, not when it arrived. For an outage from 20 s to 22 s,
        // a read made at 21 s is left out, while one made at 19.9 s stays in even if it arrived
        // late.
        const bool duringOutage = std::any_of(outages.begin(), outages.end(), [&](auto o) {
            return l.readNs >= o.first && l.readNs <= o.second;
        });
        if (!duringOutage)
            steady.push_back(l.ms);
    }
    std::printf("latency read -> subscriber, all reads: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, "
                "max %.1f ms\n",
                percentile(all, 0.5), percentile(all, 0.99), percentile(all, 0.999),
                percentile(all, 1.0));
    std::printf("latency read -> subscriber, %zu reads made while all were connected: p50 %.2f ms, "
                "p99 %.2f ms, max %.1f ms\n",
                steady.size(), percentile(steady, 0.5), percentile(steady, 0.99),
                percentile(steady, 1.0));
}

// The publisher is created while the broker is down, so its reads pile up in the queue. Memory is
// sampled meanwhile; then the broker returns and the time to empty the queue is taken.
void outage(const Settings& s) {
    std::printf("== one publisher, broker away for %.0f s, %.0f reads/s, queue %zu ==\n",
                s.outageSeconds, s.outageRate, s.queue);
    vq::test::BrokerProcess::Config config;
    config.persistence = true;
    vq::test::BrokerProcess broker(config);
    Seen seen(1);
    vq::test::Subscriber sub(broker.port(), "vq-uhf/+/reads", "vq-bench-outage-subscriber", {}, {},
                             [&](const auto& m) { seen.add(m); });
    if (!sub.waitSubscribed(5s)) {
        std::printf("subscriber did not subscribe\n");
        std::exit(1);
    }
    // The subscriber had to connect first, so that the broker knows its subscription when it comes
    // back.
    broker.stop();
    // Taken before the publisher exists, so that its own buffers count as growth too.
    const long rssBefore = rssKiB();
    vq::mqtt::Publisher publisher(publisherOptions(broker.port(), 1, s.queue));
    long rssPeak = rssBefore;
    const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / s.outageRate));
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(s.outageSeconds);
    auto next = start;
    auto nextSample = start;
    std::int64_t seq = 0;
    while (Clock::now() < end) {
        publisher.publish(readJson(1, seq++));
        // At 2000 reads per second the loop turns every 0.5 ms. Sampling only every 250 ms, about
        // once in 500 reads, keeps the measuring from disturbing the pace.
        if (Clock::now() >= nextSample) {
            rssPeak = std::max(rssPeak, rssKiB());
            nextSample += 250ms;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    // The queue may have grown since the last sample in the loop.
    rssPeak = std::max(rssPeak, rssKiB());
    // Taken while the broker is still down, when the undelivered reads are the ones waiting in the
    // queue.
    const auto during = publisher.counters();
    std::printf("after the outage: queued %" PRIu64 ", dropped %" PRIu64 "\n", during.undelivered,
                during.dropped);
    // Growth in bytes over queued reads: 20,000 KiB for 100,000 reads prints as 205 bytes each.
    // With nothing queued it prints 0 instead of dividing by zero.
    std::printf("RSS: %ld KiB before the publisher, peak %ld KiB during the outage (+%ld KiB, "
                "%.0f bytes per queued read)\n",
                rssBefore, rssPeak, rssPeak - rssBefore,
                during.undelivered ? 1024.0 * (rssPeak - rssBefore) / during.undelivered : 0.0);
    broker.start();
    const auto back = Clock::now();
    // Gives up after 20 s and goes on to finish() even without a connection, so the counters are
    // printed either way.
    while (!publisher.connected() && Clock::now() < back + 20s)
        std::this_thread::sleep_for(1ms);
    const auto connected = Clock::now();
    const auto c = publisher.finish();
    std::printf(
        "broker back: connected after %.2f s (the back-off wait), queue sent %.2f s later\n",
        std::chrono::duration<double>(connected - back).count(),
        std::chrono::duration<double>(Clock::now() - connected).count());
    printCounters("outage publisher", c);
    const auto waitEnd = Clock::now() + 20s;
    while (seen.distinct() < c.delivered && Clock::now() < waitEnd)
        std::this_thread::sleep_for(50ms);
    std::printf("subscriber: %" PRIu64 " distinct reads of %" PRIu64 " delivered\n",
                seen.distinct(), c.delivered);
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    // Options come in pairs of name and value. Values are read as floating point, so --queue 5e4
    // means 50,000; an unknown name prints the usage and exits with 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (opt == "--publishers")
            s.publishers = static_cast<int>(v);
        else if (opt == "--seconds")
            s.seconds = v;
        else if (opt == "--rate")
            s.rate = v;
        else if (opt == "--outage-seconds")
            s.outageSeconds = v;
        else if (opt == "--outage-rate")
            s.outageRate = v;
        else if (opt == "--queue")
            s.queue = static_cast<std::size_t>(v);
        else {
            std::fprintf(stderr,
                         "usage: %s [--publishers N] [--seconds S] [--rate R] "
                         "[--outage-seconds S] [--outage-rate R] [--queue N]\n",
                         argv[0]);
            return 2;
        }
    }
    // Checked before either run, as both start a broker of their own.
    if (!vq::test::brokerAvailable()) {
        std::fprintf(stderr, "%s is missing (Debian package mosquitto)\n",
                     vq::test::kBrokerExecutable);
        return 2;
    }
    // The two runs share no broker or publisher; the first has destroyed its own before the second
    // takes its memory baseline.
    deliveryAndLatency(s);
    outage(s);
}
