// What a site runs, end to end: simulated readers at the pace of a 57600 bit/s line, one
// `vq-uhf inventory --follow --format jsonl --mqtt ...` per reader, one local Mosquitto with
// persistence, and one persistent QoS 1 subscriber on vq-uhf/+/reads. Three runs:
//  1. delivery and latency: N readers and publishers for S seconds;
//  2. the same with the broker stopped for 1 s at 1/3 and at 2/3 of the run;
//  3. outage: one reader and publisher while the broker is away, the reader fast enough to fill
//     the queue, the publisher's memory sampled every second, then how long the broker takes to
//     get the backlog once it is back.
// The counts come from the publishers' own summary lines (after SIGINT) and from what the
// subscriber saw. Prints figures and asserts nothing about time; the exit status is 1 when
// something could not run or a read went missing uncounted (produced != delivered + dropped +
// undelivered, a delivered read the subscriber never saw, or a publisher that lost reads and
// did not exit with 1), 2 on a usage error.
//
// A C++ program rather than a script: it reuses the broker, subscriber, simulator and process
// helpers of the tests, and the subscriber has to time each arrival against the read's own
// time as it happens.
//
// usage: bench_mqtt_system [--readers N] [--seconds S] [--tags N] [--outage-seconds S]
//                          [--queue N] [--drain S]
#include "broker_process.h"
#include "cli_publisher.h"
#include "figures.h"
#include "read_ledger.h"
#include "sim_process.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using vq::bench::CliPublisher;
using vq::bench::procStatusKiB;
using vq::bench::PublisherSummary;
using vq::bench::ReadLedger;
using vq::bench::WallClock;

namespace {

struct Settings {
    int readers = 8;
    double seconds = 60;
    int tags = 20; // per simulated reader
    double outageSeconds = 60;
    std::size_t queue = 100000; // --mqtt-queue of every publisher
    double drain = 30;          // --mqtt-drain of every publisher
};

// How fast a simulated reader answers and how often its publisher asks.
struct Pace {
    bool lineRate = true; // a 57600 bit/s line; else as fast as the pseudo-terminal goes
    int tags = 20;
    int intervalMs = 0;
};

// The outage run needs more reads in 60 s than the queue holds, to show that memory stops at
// the queue's bound: a reader at the pseudo-terminal's pace with 50 tags, asked every 10 ms
// (some thousands of reads a second, where a 57600 bit/s line gives about 400).
constexpr Pace kOutagePace{false, 50, 10};

double secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

// The temporary files of a run and the reader registry its simulators and publishers share.
struct Workspace {
    Workspace() : dir(vq::test::makeTempDir()), registry(vq::test::freshRegistryDir()) {}
    ~Workspace() {
        vq::test::removeTree(dir);
        vq::test::removeTree(registry);
    }
    std::string dir;
    std::string registry;
};

// A broker with persistence and a persistent subscriber on every reader's reads topic.
struct BrokerAndSubscriber {
    explicit BrokerAndSubscriber(const std::string& clientId)
        : broker(config()), subscriber(broker.port(), "vq-uhf/+/reads", clientId, {}, {},
                                       [this](const vq::test::ReceivedMessage& m) {
                                           ledger.add(m.payload, WallClock::now());
                                       }) {
        if (!subscriber.waitSubscribed(10s))
            throw std::runtime_error("the subscriber did not subscribe");
    }
    static vq::test::BrokerProcess::Config config() {
        vq::test::BrokerProcess::Config c;
        c.persistence = true;
        return c;
    }
    ReadLedger ledger; // before the subscriber, which feeds it from its thread
    vq::test::BrokerProcess broker;
    vq::test::Subscriber subscriber;
};

// Simulated readers at line rate, each with a publisher, sharing the workspace's registry.
class Site {
public:
    Site(const Settings& s, const Pace& pace, int readers, const Workspace& w,
         std::uint16_t brokerPort, bool keepReads)
        : drain_(s.drain) {
        for (int i = 0; i < readers; ++i) {
            std::vector<std::string> simArgs{"--tags", std::to_string(pace.tags), "--seed",
                                             std::to_string(101 + i)};
            if (pace.lineRate)
                simArgs.push_back("--line-rate");
            sims_.push_back(std::make_unique<vq::test::SimProcess>(simArgs, w.registry));
            CliPublisher::Options o;
            o.executable = VQ_CLI_EXECUTABLE;
            o.com = sims_.back()->com();
            o.brokerPort = brokerPort;
            o.stderrPath = w.dir + "/COM" + std::to_string(o.com) + ".err";
            if (keepReads)
                o.stdoutPath = w.dir + "/COM" + std::to_string(o.com) + ".jsonl";
            o.queue = s.queue;
            o.drainSeconds = s.drain;
            o.intervalMs = pace.intervalMs;
            publishers_.push_back(std::make_unique<CliPublisher>(o));
        }
    }

    const std::vector<std::unique_ptr<CliPublisher>>& publishers() const { return publishers_; }

    // SIGINT to every publisher at once, then their summaries in the order they were started.
    std::vector<PublisherSummary> stop() {
        for (auto& p : publishers_)
            p->interrupt();
        std::vector<PublisherSummary> summaries;
        for (auto& p : publishers_) {
            const auto limit = std::chrono::milliseconds(static_cast<long>(drain_ * 1000)) + 30s;
            if (!p->wait(limit))
                throw std::runtime_error("the publisher of COM" + std::to_string(p->com()) +
                                         " did not end after SIGINT");
            const auto summary = vq::bench::parseSummary(p->stderrText());
            if (!summary)
                throw std::runtime_error("no summary from the publisher of COM" +
                                         std::to_string(p->com()) + ":\n" + p->stderrText());
            summaries.push_back(*summary);
        }
        return summaries;
    }

private:
    double drain_;
    std::vector<std::unique_ptr<vq::test::SimProcess>> sims_; // outlive the publishers
    std::vector<std::unique_ptr<CliPublisher>> publishers_;
};

void waitForFirstReads(const Site& site, const ReadLedger& ledger) {
    const auto end = Steady::now() + 30s;
    for (const auto& p : site.publishers()) {
        while (ledger.distinct(p->com()) == 0) {
            if (Steady::now() > end)
                throw std::runtime_error("no read from COM" + std::to_string(p->com()) +
                                         " reached the subscriber:\n" + p->stderrText());
            std::this_thread::sleep_for(20ms);
        }
    }
}

// Until the subscriber holds every delivered read of every publisher, or nothing new arrived
// for 30 s.
void waitForSubscriber(const Site& site, const std::vector<PublisherSummary>& summaries,
                       const ReadLedger& ledger) {
    auto lastCount = ledger.distinct();
    auto lastChange = Steady::now();
    for (;;) {
        bool complete = true;
        for (std::size_t i = 0; i < summaries.size(); ++i)
            complete &= ledger.distinct(site.publishers()[i]->com()) >= summaries[i].published;
        if (complete || Steady::now() - lastChange > 30s)
            return;
        std::this_thread::sleep_for(50ms);
        if (const auto n = ledger.distinct(); n != lastCount) {
            lastCount = n;
            lastChange = Steady::now();
        }
    }
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line + "\n";
}

// Prints the figures of a run; true when nothing went missing uncounted.
bool report(const Site& site, const std::vector<PublisherSummary>& summaries,
            const ReadLedger& ledger, double seconds) {
    PublisherSummary total;
    bool counted = true, seen = true, told = true;
    std::printf("  %-6s %9s %9s %7s %11s %9s %6s\n", "reader", "produced", "delivered", "dropped",
                "undelivered", "seen", "exit");
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        const auto& s = summaries[i];
        const auto& p = *site.publishers()[i];
        const auto got = ledger.distinct(p.com());
        std::printf(
            "  COM%-3d %9" PRIu64 " %9" PRIu64 " %7" PRIu64 " %11" PRIu64 " %9" PRIu64 " %6d%s\n",
            p.com(), s.reads, s.published, s.dropped, s.undelivered, got, p.exitStatus(),
            s.allCounted() ? "" : "  produced != delivered + dropped + refused + undelivered");
        counted &= s.allCounted();
        seen &= got >= s.published;
        // A read the broker never got makes the run fail, even when a signal ended it (a failed
        // round may make it fail too).
        const bool lost = s.dropped + s.refused + s.undelivered > 0;
        told &= lost ? p.exitStatus() == 1 : p.exitStatus() == 0 || p.exitStatus() == 1;
        total.reads += s.reads;
        total.published += s.published;
        total.dropped += s.dropped;
        total.refused += s.refused;
        total.undelivered += s.undelivered;
    }
    const auto latencies = ledger.latenciesMs();
    std::printf("produced (reads in the summaries)       %" PRIu64 " (%.0f reads/s in all, %.0f "
                "per reader)\n",
                total.reads, total.reads / seconds, total.reads / seconds / summaries.size());
    std::printf("delivered (PUBACKed)                    %" PRIu64 "\n", total.published);
    std::printf("dropped                                 %" PRIu64 "\n", total.dropped);
    std::printf("refused                                 %" PRIu64 "\n", total.refused);
    std::printf("undelivered                             %" PRIu64 "\n", total.undelivered);
    std::printf("subscriber: distinct reads              %" PRIu64 "\n", ledger.distinct());
    std::printf("subscriber: duplicates                  %" PRIu64 "\n", ledger.duplicates());
    if (ledger.unreadable() > 0)
        std::printf("subscriber: messages that are no read   %" PRIu64 "\n", ledger.unreadable());
    std::printf("delivered/produced                      %.6f\n",
                total.reads ? static_cast<double>(total.published) / total.reads : 0.0);
    std::printf("latency read time -> subscriber arrival p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                vq::bench::percentile(latencies, 0.5), vq::bench::percentile(latencies, 0.99),
                vq::bench::percentile(latencies, 1.0));
    std::printf("  (a read's time is in whole ms, cut off, and set when its round's answer came:\n"
                "   the figures lie 0 to 1 ms above the time from that answer to the arrival)\n");
    std::printf("every publisher: produced = delivered + dropped + refused + undelivered: %s\n",
                counted ? "held" : "FAILED");
    std::printf("every delivered read seen by the subscriber: %s\n", seen ? "held" : "FAILED");
    std::printf("every publisher that lost reads exited with 1, the others with 0 or 1: %s\n",
                told ? "held" : "FAILED");
    std::printf("load average: %s", loadAverage().c_str());
    return counted && seen && told;
}

bool deliveryRun(const Settings& s, int restarts) {
    std::printf("\n== %d readers (simulators at 57600 bit/s, --line-rate, %d tags each), %d "
                "publishers, %.0f s, broker restarted %d times ==\n",
                s.readers, s.tags, s.readers, s.seconds, restarts);
    std::fflush(stdout);
    Workspace work;
    BrokerAndSubscriber bs("vq-bench-system-" + std::to_string(restarts));
    Site site(s, Pace{true, s.tags, 0}, s.readers, work, bs.broker.port(), false);
    const auto started = Steady::now();
    waitForFirstReads(site, bs.ledger);
    const auto start = Steady::now();
    const auto total = std::chrono::duration<double>(s.seconds);
    for (int r = 1; r <= restarts; ++r) {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Steady::duration>(total * r / (restarts + 1)));
        const auto down = Steady::now();
        bs.broker.stop();
        std::this_thread::sleep_for(1s);
        bs.broker.start();
        std::printf("  broker stopped at %.1f s, started again %.1f s later\n",
                    std::chrono::duration<double>(down - start).count(), secondsSince(down));
        std::fflush(stdout);
    }
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Steady::duration>(total));
    const double seconds = secondsSince(started);
    const auto summaries = site.stop();
    waitForSubscriber(site, summaries, bs.ledger);
    return report(site, summaries, bs.ledger, seconds);
}

// Reads written so far to a --format jsonl output (failed rounds have no "epc").
std::uint64_t readsIn(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::uint64_t n = 0;
    while (std::getline(in, line))
        n += line.find("\"epc\"") != std::string::npos;
    return n;
}

bool outageRun(const Settings& s) {
    std::printf("\n== outage: 1 reader (pseudo-terminal pace, %d tags, --interval %d), 1 "
                "publisher (--mqtt-queue %zu), broker away for %.0f s ==\n",
                kOutagePace.tags, kOutagePace.intervalMs, s.queue, s.outageSeconds);
    std::fflush(stdout);
    Workspace work;
    BrokerAndSubscriber bs("vq-bench-system-outage");
    bs.broker.stop();
    Site site(s, kOutagePace, 1, work, bs.broker.port(), true);
    const auto& publisher = *site.publishers().front();
    const std::string readsPath = work.dir + "/COM" + std::to_string(publisher.com()) + ".jsonl";
    const auto start = Steady::now();
    long firstRss = -1, maxRss = -1;
    std::uint64_t readsAtFirst = 0;
    for (int second = 1; second <= static_cast<int>(s.outageSeconds); ++second) {
        std::this_thread::sleep_until(start + std::chrono::seconds(second));
        const long rss = procStatusKiB(publisher.pid(), "VmRSS");
        if (rss < 0)
            throw std::runtime_error("the publisher ended during the outage:\n" +
                                     publisher.stderrText());
        if (firstRss < 0) {
            firstRss = rss;
            readsAtFirst = readsIn(readsPath);
        }
        maxRss = std::max(maxRss, rss);
    }
    const std::uint64_t readsInOutage = readsIn(readsPath);
    const long peakRss = procStatusKiB(publisher.pid(), "VmHWM");

    bs.broker.start();
    const auto backSteady = Steady::now();
    const auto back = WallClock::now();
    // Reads dated at or after this were queued after the broker was back: the first of them
    // to arrive comes after everything queued before it.
    bs.ledger.watchReadsFrom(std::chrono::ceil<std::chrono::milliseconds>(back));
    std::optional<double> connectedAfter;
    const auto giveUp = backSteady + std::chrono::duration_cast<Steady::duration>(
                                         std::chrono::duration<double>(s.outageSeconds) + 120s);
    while (Steady::now() < giveUp) {
        if (!connectedAfter && publisher.stderrText().find("connected again") != std::string::npos)
            connectedAfter = secondsSince(backSteady);
        if (connectedAfter && bs.ledger.firstWatchedArrival())
            break;
        std::this_thread::sleep_for(10ms);
    }
    const auto backlogArrival = bs.ledger.firstWatchedArrival();
    const auto summaries = site.stop();
    const auto& summary = summaries.front();
    waitForSubscriber(site, summaries, bs.ledger);

    const std::uint64_t queuedAtFirst = std::min<std::uint64_t>(readsAtFirst, s.queue);
    const std::uint64_t queuedAtEnd = std::min<std::uint64_t>(readsInOutage, s.queue);
    const double bytesPerRead =
        queuedAtEnd > queuedAtFirst
            ? 1024.0 * static_cast<double>(maxRss - firstRss) / (queuedAtEnd - queuedAtFirst)
            : 0.0;
    std::printf("reads produced during the outage        %" PRIu64 " (%.0f reads/s)\n",
                readsInOutage, readsInOutage / s.outageSeconds);
    // Nothing leaves the queue while the broker is away: it keeps the first reads, up to its
    // bound, and refuses the rest.
    std::printf("dropped (queue full)                    %" PRIu64 " during the outage, %" PRIu64
                " in the whole run (until the publisher connected again)\n",
                readsInOutage - std::min<std::uint64_t>(readsInOutage, s.queue), summary.dropped);
    std::printf("publisher RSS, sampled every second     %ld KiB after 1 s, max %ld KiB (+%ld "
                "KiB); VmHWM %ld KiB\n",
                firstRss, maxRss, maxRss - firstRss, peakRss);
    std::printf("memory per queued read                  about %.0f bytes (RSS growth over %" PRIu64
                " queued reads; messages of %.0f bytes)\n",
                bytesPerRead, queuedAtEnd - queuedAtFirst, bs.ledger.meanPayloadBytes());
    std::printf("queue bound                             %zu reads, about %.1f MB at that rate\n",
                s.queue, s.queue * bytesPerRead / 1e6);
    if (connectedAfter)
        std::printf("broker back: publisher connected again  after %.2f s\n", *connectedAfter);
    else
        std::printf("broker back: publisher connected again  not reported\n");
    if (backlogArrival) {
        const double after = std::chrono::duration<double>(*backlogArrival - back).count();
        std::printf("broker back: queue delivered            after %.2f s", after);
        if (connectedAfter)
            std::printf(", %.2f s after connecting", after - *connectedAfter);
        std::printf(" (the first read queued after the broker came back reached the "
                    "subscriber)\n");
    } else
        std::printf("broker back: queue delivered            not within %.0f s\n",
                    s.outageSeconds + 120);
    return report(site, summaries, bs.ledger, secondsSince(start));
}

void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--readers N] [--seconds S] [--tags N] [--outage-seconds S] "
                 "[--queue N] [--drain S]\n",
                 program);
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; i += 2) {
        const std::string opt = argv[i];
        char* end = nullptr;
        const double v = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
        if (i + 1 >= argc || *end != '\0' || v <= 0) {
            usage(argv[0]);
            return 2;
        }
        if (opt == "--readers" && v <= 50)
            s.readers = static_cast<int>(v);
        else if (opt == "--seconds")
            s.seconds = v;
        else if (opt == "--tags" && v <= 10000)
            s.tags = static_cast<int>(v);
        else if (opt == "--outage-seconds")
            s.outageSeconds = v;
        else if (opt == "--queue" && v <= 10000000)
            s.queue = static_cast<std::size_t>(v);
        else if (opt == "--drain" && v <= 3600)
            s.drain = v;
        else {
            usage(argv[0]);
            return 2;
        }
    }
    if (!vq::test::brokerAvailable()) {
        std::fprintf(stderr, "%s is missing (Debian package mosquitto)\n",
                     vq::test::kBrokerExecutable);
        return 1;
    }
    try {
        bool held = deliveryRun(s, 0);
        held &= deliveryRun(s, 2);
        held &= outageRun(s);
        std::printf("\nnothing lost uncounted in every run: %s\n", held ? "held" : "FAILED");
        return held ? 0 : 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "bench_mqtt_system: could not run: %s\n", e.what());
        return 1;
    }
}
