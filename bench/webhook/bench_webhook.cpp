// The webhook publisher at a site: N publishers (one per reader), each fed by a synthetic event
// source at a reader's pace, posting to one local HTTP server (tests/http/webhook_server.py)
// that is stopped for a while in the middle of the run. At the end the ids the server received
// are compared with the ids published.
//
// Prints: delivered, duplicates and missing events, the publishers' counters, the resident
// memory over the run (before, during and after the outage; peak), and the CPU time of this
// process (publishers and sources; the server is another process) as a share of one core.
// Asserts nothing about time; the exit status is 1 when an event went missing uncounted or the
// counters do not add up, 2 on a usage error.
//
// usage: bench_webhook [--publishers N] [--rate EVENTS/S] [--before S] [--outage S] [--after S]
//                      [--batch N] [--linger MS]
#include "webhook_server_process.h"

#include "http/curl_transport.h"
#include "http/webhook_publisher.h"
#include "http/webhook_settings.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

struct Args {
    int publishers = 8;
    double rate = 20; // events per second per reader: a dock door with a pallet every few seconds
    int before = 20;
    int outage = 60;
    int after = 70;
    std::size_t batch = 100;
    int lingerMs = 1000;
};

bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--publishers")
            a.publishers = std::atoi(v);
        else if (k == "--rate")
            a.rate = std::atof(v);
        else if (k == "--before")
            a.before = std::atoi(v);
        else if (k == "--outage")
            a.outage = std::atoi(v);
        else if (k == "--after")
            a.after = std::atoi(v);
        else if (k == "--batch")
            a.batch = static_cast<std::size_t>(std::atol(v));
        else if (k == "--linger")
            a.lingerMs = std::atoi(v);
        else
            return false;
    }
    return argc % 2 == 1 && a.publishers > 0 && a.rate > 0 && a.batch > 0 && a.before >= 0 &&
           a.outage >= 0 && a.after >= 0;
}

long rssKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An arrival or departure as the event model will give it, about the size of the real one.
std::string event(int source, std::uint64_t n) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "{\"id\":\"bench%02d-%llu\",\"event\":\"%s\",\"epc\":\"30340242201D8840%08llX\","
                  "\"first_seen\":\"2026-12-18T12:00:00.000Z\",\"last_seen\":\"2026-12-18T12:00:"
                  "02.000Z\",\"reads\":57,\"com\":%d,\"device\":\"/dev/ttyUSB%d\"}",
                  source, static_cast<unsigned long long>(n), n % 2 ? "departed" : "arrived",
                  static_cast<unsigned long long>(n / 2), source + 1, source);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    Args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr, "usage: bench_webhook [--publishers N] [--rate EVENTS/S] [--before "
                             "S] [--outage S] [--after S] [--batch N] [--linger MS]\n");
        return 2;
    }
    if (!vq::test::pythonAvailable()) {
        std::fprintf(stderr, "bench_webhook: /usr/bin/python3 is missing (scripts/setup)\n");
        return 1;
    }
    vq::test::WebhookServer server;
    std::printf("webhook benchmark: %d publishers, %.1f events/s each, batch %zu, linger %d ms; "
                "server stopped %d s after the start for %d s, then %d s more\n",
                a.publishers, a.rate, a.batch, a.lingerMs, a.before, a.outage, a.after);
    std::fflush(stdout);

    vq::http::WebhookArgs wa;
    wa.url = server.url("/events");
    wa.batch = a.batch;
    wa.linger = std::chrono::milliseconds(a.lingerMs);
    wa.drain = 120s;
    const auto settings = vq::http::webhookSettings(wa);
    if (!settings.ok) {
        std::fprintf(stderr, "bench_webhook: %s\n", settings.error.c_str());
        return 1;
    }
    std::mutex reportMutex;
    std::vector<std::string> reports;
    std::vector<std::unique_ptr<vq::http::Publisher>> publishers;
    for (int i = 0; i < a.publishers; ++i) {
        auto options = settings.publisher;
        options.report = [&](const std::string& line) {
            std::lock_guard lock(reportMutex);
            reports.push_back(line);
        };
        publishers.push_back(std::make_unique<vq::http::Publisher>(
            options, std::make_unique<vq::http::CurlTransport>(settings.transport)));
    }

    const long rssStart = rssKiB();
    const double cpuStart = cpuSeconds();
    const auto start = Steady::now();
    const auto end = start + std::chrono::seconds(a.before + a.outage + a.after);
    std::atomic<bool> stop{false};
    // How many events each source published; their ids follow from it, so that the ledger does
    // not weigh on the memory measured.
    std::vector<std::uint64_t> published(static_cast<std::size_t>(a.publishers));
    std::vector<std::thread> sources;
    sources.reserve(static_cast<std::size_t>(a.publishers));
    for (int i = 0; i < a.publishers; ++i) {
        sources.emplace_back([&, i] {
            const auto period = std::chrono::duration<double>(1.0 / a.rate);
            auto next = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                            period * (static_cast<double>(i) / a.publishers));
            for (std::uint64_t n = 0; !stop; ++n) {
                std::this_thread::sleep_until(next);
                next += std::chrono::duration_cast<Steady::duration>(period);
                publishers[static_cast<std::size_t>(i)]->publish(event(i, n));
                published[static_cast<std::size_t>(i)] = n + 1;
            }
        });
    }

    long rssBeforeOutage = 0, rssOutagePeak = 0, rssAfterPeak = 0, rssEnd = 0;
    std::uint64_t queuedPeak = 0;
    bool stopped = false, restarted = false;
    while (Steady::now() < end) {
        std::this_thread::sleep_for(1s);
        const auto t = Steady::now() - start;
        const long rss = rssKiB();
        std::uint64_t queued = 0;
        for (const auto& p : publishers)
            queued += p->counters().undelivered;
        if (!stopped && t >= std::chrono::seconds(a.before)) {
            rssBeforeOutage = rss;
            server.stop();
            stopped = true;
            std::printf("  %5.1f s: server stopped\n", std::chrono::duration<double>(t).count());
        } else if (stopped && !restarted && t >= std::chrono::seconds(a.before + a.outage)) {
            server.start();
            restarted = true;
            std::printf("  %5.1f s: server started again, %llu events queued\n",
                        std::chrono::duration<double>(t).count(),
                        static_cast<unsigned long long>(queued));
        } else if (stopped && !restarted) {
            rssOutagePeak = std::max(rssOutagePeak, rss);
            queuedPeak = std::max(queuedPeak, queued);
        } else if (restarted) {
            rssAfterPeak = std::max(rssAfterPeak, rss);
        }
        std::fflush(stdout);
    }
    stop = true;
    for (auto& s : sources)
        s.join();
    vq::http::Counters total;
    for (auto& p : publishers) {
        const auto c = p->finish();
        total.produced += c.produced;
        total.delivered += c.delivered;
        total.dropped += c.dropped;
        total.refused += c.refused;
        total.undelivered += c.undelivered;
    }
    const double wall = std::chrono::duration<double>(Steady::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    rssEnd = rssKiB();
    rusage u{};
    getrusage(RUSAGE_SELF, &u); // before the ledger below is built

    std::vector<std::string> all;
    for (int i = 0; i < a.publishers; ++i) {
        for (std::uint64_t n = 0; n < published[static_cast<std::size_t>(i)]; ++n) {
            char id[48];
            std::snprintf(id, sizeof id, "bench%02d-%llu", i, static_cast<unsigned long long>(n));
            all.emplace_back(id);
        }
    }
    const auto ledger = vq::test::compare(all, server.items());

    std::printf("events: %zu published, %zu delivered, %zu duplicates, %zu missing, %zu foreign\n",
                all.size(), ledger.delivered, ledger.duplicates, ledger.missing, ledger.foreign);
    std::printf("publishers' counters: %llu produced = %llu delivered + %llu dropped + %llu "
                "refused + %llu undelivered\n",
                static_cast<unsigned long long>(total.produced),
                static_cast<unsigned long long>(total.delivered),
                static_cast<unsigned long long>(total.dropped),
                static_cast<unsigned long long>(total.refused),
                static_cast<unsigned long long>(total.undelivered));
    std::printf("POST requests answered by the server: %zu\n", server.requests().size());
    std::printf("memory (RSS): %ld KiB at the start, %ld before the outage, %ld at most during "
                "it (%llu events queued at most), %ld at most after it, %ld at the end; peak "
                "%ld KiB\n",
                rssStart, rssBeforeOutage, rssOutagePeak,
                static_cast<unsigned long long>(queuedPeak), rssAfterPeak, rssEnd, u.ru_maxrss);
    std::printf("CPU: %.2f s in %.1f s = %.2f %% of one core for %d publishers and their sources "
                "(%.3f %% each)\n",
                cpu, wall, 100 * cpu / wall, a.publishers, 100 * cpu / wall / a.publishers);
    {
        std::lock_guard lock(reportMutex);
        std::printf("publisher reports (%zu), the first ones:\n", reports.size());
        for (std::size_t i = 0; i < std::min<std::size_t>(reports.size(), 4); ++i)
            std::printf("  %s\n", reports[i].c_str());
    }
    const bool balanced =
        total.produced == total.delivered + total.dropped + total.refused + total.undelivered;
    const bool accounted =
        ledger.missing <= total.dropped + total.refused + total.undelivered && ledger.foreign == 0;
    return balanced && accounted ? 0 : 1;
}
