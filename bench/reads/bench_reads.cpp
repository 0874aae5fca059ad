// What the read stream costs the reading loop: time per read through the stream into each output
// format, for fields of 10, 1,000 and 100,000 distinct tags, and the time to build the live
// table from a snapshot (drawn up to five times a second). The reader delivers at most a few
// thousand reads a second, so a read should cost microseconds at most. Last, the memory the
// stream keeps per distinct tag (its counters and rates; the URI too when decoding), up to the
// number of tags it keeps.
#include "reads/csv_sink.h"
#include "reads/json_sinks.h"
#include "reads/read_stream.h"
#include "reads/text_sink.h"
#include "reads/watch_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

using namespace vq::reads;
using Steady = std::chrono::steady_clock;

constexpr int kTagsPerRound = 50;
constexpr int kRounds = 4000;

// Takes the bytes and forgets them, so the figures hold the formatting, not a disk.
class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int overflow(int c) override { return c; }
};

// The EPC list of one round: 12-byte EPCs picked from a field of `population` tags.
std::vector<std::uint8_t> roundList(std::size_t population, std::mt19937_64& rng) {
    std::uniform_int_distribution<std::size_t> pick(0, population - 1);
    std::vector<std::uint8_t> list;
    for (int i = 0; i < kTagsPerRound; ++i) {
        const std::size_t id = pick(rng);
        list.push_back(12);
        for (int b = 11; b >= 0; --b) {
            list.push_back(static_cast<std::uint8_t>(b >= 4 ? 0xE2 : (id >> (8 * b)) & 0xFF));
        }
    }
    list.resize(5001);
    return list;
}

enum class Format { None, Text, Csv, Jsonl };
const char* nameOf(Format f) {
    switch (f) {
    case Format::None:
        return "counters only";
    case Format::Text:
        return "text";
    case Format::Csv:
        return "csv";
    case Format::Jsonl:
        return "jsonl";
    }
    return "?";
}

double nsPerRead(std::size_t population, Format format) {
    std::mt19937_64 rng(42);
    std::vector<std::vector<std::uint8_t>> lists;
    lists.reserve(64);
    for (int i = 0; i < 64; ++i) {
        lists.push_back(roundList(population, rng));
    }
    NullBuffer null;
    std::ostream out(&null);
    // A clock that moves 20 ms a round, as a busy reader would.
    auto now = std::make_shared<TimePoint>(Clock::now());
    ReadStream stream(3, [now] { return *now += std::chrono::milliseconds(20); });
    std::unique_ptr<ReadSink> sink;
    if (format == Format::Text) {
        sink = std::make_unique<TextSink>(out);
    } else if (format == Format::Csv) {
        sink = std::make_unique<CsvSink>(out, false);
    } else if (format == Format::Jsonl) {
        sink = std::make_unique<JsonLinesSink>(out, false);
    }
    if (sink) {
        stream.addSink(*sink);
    }
    const auto start = Steady::now();
    for (int r = 0; r < kRounds; ++r) {
        const auto& list = lists[static_cast<std::size_t>(r) % lists.size()];
        stream.addRound({0x01, list, 13 * kTagsPerRound, kTagsPerRound, {}});
    }
    const double ns = std::chrono::duration<double, std::nano>(Steady::now() - start).count();
    return ns / (kRounds * kTagsPerRound);
}

double usPerTable(std::size_t tags) {
    auto now = std::make_shared<TimePoint>(Clock::now());
    ReadStream stream(3, [now] { return *now += std::chrono::milliseconds(1); });
    std::vector<std::uint8_t> list;
    for (std::size_t id = 0; id < tags; ++id) {
        list.assign({4, 0xE2, static_cast<std::uint8_t>(id >> 16),
                     static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
        list.resize(5001);
        stream.addRound({0x01, list, 5, 1, {}});
    }
    constexpr int kDraws = 20;
    std::size_t lines = 0;
    const auto start = Steady::now();
    for (int i = 0; i < kDraws; ++i) {
        lines +=
            watchLines(stream.snapshot(), {120, 50, WatchSort::LastSeen, "COM3", false}).size();
    }
    const double us = std::chrono::duration<double, std::micro>(Steady::now() - start).count();
    return lines > 0 ? us / kDraws : 0;
}

// Bytes the allocator has handed out and not had back: unlike the RSS, not lowered by memory an
// earlier measurement freed and this one reuses.
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // large blocks are mapped apart from the heap
}

// Bytes of memory per distinct tag, over `tags` tags seen once each; with `decoding`, a URI of
// 40 characters is kept for each.
double bytesPerTag(std::size_t tags, bool decoding) {
    auto now = std::make_shared<TimePoint>(Clock::now());
    Decoder decoder;
    if (decoding) {
        decoder = [](std::span<const std::uint8_t>) {
            return std::string("urn:epc:id:sgtin:0614141.812345.67890123");
        };
    }
    const std::size_t before = heapInUse();
    ReadStream stream(
        3, [now] { return *now += std::chrono::milliseconds(1); }, decoder);
    std::vector<std::uint8_t> list;
    for (std::size_t id = 0; id < tags; ++id) {
        list.assign({12, 0x30, 0x74, 0x25, 0x7B, 0xF7, 0x19, 0x4E, 0x40,
                     static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                     static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
        stream.addRound({0x01, list, 13, 1, {}});
    }
    const std::size_t after = heapInUse();
    return stream.snapshot(false).distinctTags == tags
               ? static_cast<double>(after - before) / static_cast<double>(tags)
               : 0;
}

} // namespace

int main() {
    std::printf("read stream: %d rounds of %d reads, 12-byte EPCs\n", kRounds, kTagsPerRound);
    std::printf("%-14s %10s %14s %14s\n", "output", "tags", "ns/read", "reads/s");
    for (const std::size_t population : {std::size_t{10}, std::size_t{1000}, std::size_t{100000}}) {
        for (const Format f : {Format::None, Format::Text, Format::Csv, Format::Jsonl}) {
            const double ns = nsPerRead(population, f);
            std::printf("%-14s %10zu %14.0f %14.0f\n", nameOf(f), population, ns, 1e9 / ns);
        }
    }
    std::printf("\nlive table (snapshot + lines, 120x50):\n%10s %14s\n", "tags", "us/draw");
    for (const std::size_t tags : {std::size_t{100}, std::size_t{1000}, std::size_t{10000}}) {
        std::printf("%10zu %14.0f\n", tags, usPerTable(tags));
    }
    // The stream keeps at most kTagsKept tags: what those cost is the most it ever holds.
    constexpr std::size_t kKept = ReadCounters::kTagsKept;
    std::printf(
        "\nmemory per distinct tag (heap growth over %zu tags, 12-byte EPCs, the most kept):\n",
        kKept);
    for (const bool decoding : {false, true}) {
        const double bytes = bytesPerTag(kKept, decoding);
        std::printf("  %-22s %6.0f bytes, %5.1f MB for %zu tags\n",
                    decoding ? "the same, with a URI" : "counters and rates", bytes,
                    bytes * static_cast<double>(kKept) / 1e6, kKept);
    }
    return 0;
}
