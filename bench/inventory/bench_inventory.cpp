// How long one inventory answer of 100 records takes to apply to the tag table, for tables of
// 10, 1,000 and 10,000 distinct tags. With the EPC index the cost should not depend on the size.
#include "inventory/tag_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using TagRecord = vq::proto::InventoryRecord;
using vq::inventory::TagTable;
using Clock = std::chrono::steady_clock;

constexpr int kRecordsPerAnswer = 100;
constexpr int kNewPerAnswer = 30;
constexpr int kSamples = 300;

TagRecord recordFor(unsigned long long id) {
    // 12-byte EPCs, as most tags carry.
    char hex[25];
    std::snprintf(hex, sizeof hex, "E28011%018llX", id);
    return {hex, "0C"};
}

double medianNs(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double measure(std::size_t tags, std::mt19937_64& rng) {
    std::vector<TagRecord> fill;
    for (std::size_t i = 0; i < tags; ++i) {
        fill.push_back(recordFor(i));
    }

    std::uniform_int_distribution<std::size_t> known(0, tags - 1);
    std::vector<double> samples;
    unsigned long long nextNew = 1'000'000'000ULL;
    TagTable table;
    for (int s = 0; s < kSamples; ++s) {
        std::vector<TagRecord> answer;
        for (int i = 0; i < kRecordsPerAnswer - kNewPerAnswer; ++i) {
            answer.push_back(recordFor(known(rng)));
        }
        for (int i = 0; i < kNewPerAnswer; ++i) {
            answer.push_back(recordFor(nextNew++));
        }
        std::shuffle(answer.begin(), answer.end(), rng);

        // Refilling the same table keeps its size fixed and reuses its memory, so the figures
        // hold no first-touch page faults of freshly allocated buffers; the reserve keeps the
        // occasional doubling of the index (amortised over many answers) out of them too.
        table.clear();
        table.reserve(tags + kRecordsPerAnswer);
        table.apply(fill);
        const auto start = Clock::now();
        const auto result = table.apply(answer);
        const auto stop = Clock::now();
        if (result.newRows.size() != static_cast<std::size_t>(kNewPerAnswer)) {
            std::fprintf(stderr, "unexpected result\n");
        }
        samples.push_back(std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return medianNs(samples);
}

} // namespace

int main() {
    std::mt19937_64 rng(20240611);
    std::printf("apply one answer of %d records (%d new, %d known), median of %d runs\n",
                kRecordsPerAnswer, kNewPerAnswer, kRecordsPerAnswer - kNewPerAnswer, kSamples);
    double first = 0;
    double last = 0;
    for (std::size_t tags : {std::size_t{10}, std::size_t{1000}, std::size_t{10000}}) {
        const double ns = measure(tags, rng);
        std::printf("  %6zu tags: %9.1f us\n", tags, ns / 1000.0);
        if (tags == 10) {
            first = ns;
        }
        last = ns;
    }
    std::printf("ratio 10000 / 10: %.2f (goal <= 1.5)\n", last / first);
    return 0;
}
