// What decoding costs per EPC, over 1,000,000 EPCs as a busy reader reports them: mostly
// SGTIN-96, some of the other schemes, some that are no EPC at all (raw). Prints ns per EPC for
// decode() alone, for decode() with both URIs appended to a reused string, and for the two
// string-returning calls; the median of 5 passes each, in CPU time of the thread.
#include "gs1/bit_writer.h"
#include "gs1/epc_uri.h"
#include "gs1/schemes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

using namespace vq::gs1;

constexpr std::size_t kEpcs = 1'000'000;
constexpr int kPasses = 5;

std::uint64_t below(std::mt19937_64& rng, std::uint64_t end) {
    return std::uniform_int_distribution<std::uint64_t>(0, end - 1)(rng);
}

std::uint64_t pow10(unsigned digits) {
    std::uint64_t v = 1;
    while (digits-- > 0) {
        v *= 10;
    }
    return v;
}

void putChars(BitWriter& w, std::mt19937_64& rng, unsigned bits, unsigned maxChars) {
    static constexpr char kChars[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-/";
    const unsigned count = 1 + static_cast<unsigned>(below(rng, maxChars));
    for (unsigned i = 0; i < count; ++i) {
        w.put(static_cast<unsigned char>(kChars[below(rng, sizeof kChars - 1)]), 7);
    }
    for (unsigned left = bits - 7 * count; left > 0;) {
        const unsigned take = std::min(left, 64u);
        w.put(0, take);
        left -= take;
    }
}

// A valid encoding of the scheme with random fields, padded to whole words.
std::vector<std::uint8_t> randomEpc(const Layout& layout, std::mt19937_64& rng) {
    BitWriter w;
    w.put(layout.header, 8);
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        const Segment& s = layout.segments[i];
        switch (s.coding) {
        case Coding::Filter:
            w.put(below(rng, 8), s.bits);
            break;
        case Coding::Partition:
        case Coding::PartitionUnpadded:
        case Coding::PartitionString: {
            const std::size_t p = below(rng, 7);
            const PartitionRow& row = (*s.table)[p];
            w.put(p, 3);
            w.put(below(rng, pow10(row.companyDigits)), row.companyBits);
            if (s.coding == Coding::PartitionString) {
                putChars(w, rng, row.referenceBits, row.referenceDigits);
            } else {
                const std::uint64_t limit = std::min<std::uint64_t>(
                    pow10(row.referenceDigits),
                    row.referenceBits >= 64 ? ~0ULL : 1ULL << row.referenceBits);
                w.put(below(rng, limit), row.referenceBits);
            }
            break;
        }
        case Coding::Integer:
            w.put(below(rng, 1ULL << s.bits), s.bits);
            break;
        case Coding::String:
            putChars(w, rng, s.bits, s.maxChars);
            break;
        case Coding::NumericString:
            w.put(pow10(12) + below(rng, pow10(12)), s.bits);
            break;
        case Coding::Reserved:
            w.put(0, s.bits);
            break;
        case Coding::Cage: {
            // A 5-character CAGE code after a space, in 6-bit or 8-bit characters.
            const unsigned charBits = s.bits / 6u;
            w.put(0x20, charBits);
            for (int c = 0; c < 5; ++c) {
                w.put(static_cast<std::uint64_t>('A' + below(rng, 26)) & ((1u << charBits) - 1),
                      charBits);
            }
            break;
        }
        case Coding::SixBitString:
            for (std::uint64_t c = 1 + below(rng, s.maxChars); c > 0; --c) {
                w.put(static_cast<std::uint64_t>('0' + below(rng, 10)) & 0x3F, 6);
            }
            w.put(0, 6);
            break;
        }
    }
    while (w.pos % 16 != 0) {
        w.put(0, 1);
    }
    return w.bytes;
}

std::vector<std::vector<std::uint8_t>> makeMix(std::mt19937_64& rng) {
    // Share of each kind in percent; the rest (6 %) raw: tags with no GS1 encoding, which
    // commonly start E2 like a TID, and a few GS1 headers with broken fields.
    struct Share {
        Scheme scheme;
        int percent;
    };
    const Share shares[] = {{Scheme::Sgtin96, 70}, {Scheme::Sscc96, 6},  {Scheme::Sgtin198, 4},
                            {Scheme::Sgln96, 3},   {Scheme::Grai96, 3},  {Scheme::Giai96, 2},
                            {Scheme::Gid96, 2},    {Scheme::Giai202, 1}, {Scheme::Grai170, 1},
                            {Scheme::AdiVar, 1},   {Scheme::Usdod96, 1}};
    std::vector<std::vector<std::uint8_t>> epcs;
    epcs.reserve(kEpcs);
    for (std::size_t i = 0; i < kEpcs; ++i) {
        int roll = static_cast<int>(below(rng, 100));
        const Layout* layout = nullptr;
        for (const Share& share : shares) {
            if (roll < share.percent) {
                layout = layoutOf(share.scheme);
                break;
            }
            roll -= share.percent;
        }
        if (layout != nullptr) {
            epcs.push_back(randomEpc(*layout, rng));
            continue;
        }
        std::vector<std::uint8_t> raw(12);
        for (auto& b : raw) {
            b = static_cast<std::uint8_t>(below(rng, 256));
        }
        raw[0] = roll % 2 == 0 ? 0xE2 : 0x30; // 0x30: an SGTIN-96 header, fields likely invalid
        epcs.push_back(std::move(raw));
    }
    return epcs;
}

// CPU time of this thread: on a shared machine the wall clock also counts the time others ran.
double cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

template <typename Pass> double medianNsPerEpc(Pass pass) {
    std::vector<double> ns;
    for (int i = 0; i < kPasses; ++i) {
        const double start = cpuNs();
        pass();
        ns.push_back((cpuNs() - start) / kEpcs);
    }
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

} // namespace

int main() {
    std::mt19937_64 rng(42);
    const auto epcs = makeMix(rng);

    std::size_t raw = 0;
    for (const auto& epc : epcs) {
        raw += decode(epc).scheme == Scheme::Raw;
    }

    std::size_t sink = 0;
    const double decodeOnly = medianNsPerEpc([&] {
        for (const auto& epc : epcs) {
            const DecodedEpc d = decode(epc);
            sink += static_cast<std::size_t>(d.scheme) + d.field(0).size();
        }
    });
    std::string out;
    const double appended = medianNsPerEpc([&] {
        for (const auto& epc : epcs) {
            out.clear();
            const DecodedEpc d = decode(epc);
            appendPureIdentityUri(out, d, epc);
            appendTagUri(out, d, epc);
            sink += out.size();
        }
    });
    const double strings = medianNsPerEpc([&] {
        for (const auto& epc : epcs) {
            sink += pureIdentityUri(epc).size() + tagUri(epc).size();
        }
    });

    std::printf("%zu EPCs, %zu raw (%.1f %%), median of %d passes, thread CPU time\n", epcs.size(),
                raw, 100.0 * static_cast<double>(raw) / static_cast<double>(epcs.size()), kPasses);
    std::printf("decode:                                  %6.1f ns per EPC\n", decodeOnly);
    std::printf("decode + both URIs into a reused string: %6.1f ns per EPC\n", appended);
    std::printf("pureIdentityUri() + tagUri():            %6.1f ns per EPC\n", strings);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
