/*
 * Builds the tags a simulated field starts with, either from fixed hex literals or from a seeded
 * generator. The random path draws an EPC and a TID together and keeps the pair only when both are
 * new, so the result depends on the arguments alone.
 */
#include "sim/model/population.h"

#include "protocol/hex.h"

#include <random>
#include <set>
#include <stdexcept>

namespace vq::sim {

namespace {

std::vector<std::uint8_t> hex(const char* text) {
    auto bytes = proto::parseHex(text);
    if (!bytes) {
        // Only literals in this file come through here, so bad text is a programming error and not
        // bad input.
        throw std::logic_error(std::string("bad built-in hex ") + text);
    }
    return *bytes;
}

Iso6bTag iso6b(const char* idText) {
    const auto bytes = hex(idText);
    Iso6bTag::Id id{};
    // The copy is bounded by the text, not by the ID, so idText must give exactly as many bytes as
    // an ID holds.
    std::copy(bytes.begin(), bytes.end(), id.begin());
    return Iso6bTag(id);
}

} // namespace

Population demoPopulation() {
    Population p;
    const std::vector<std::uint8_t> user(64, 0);
    // TIDs of the E2 class: Impinj, NXP and Alien chips, each with its own serial number.
    p.gen2.emplace_back(hex("300833B2DDD9014000000001"), hex("E2801105200074A1B2C3D4E5"), user);
    p.gen2.emplace_back(hex("300833B2DDD9014000000002"), hex("E2806894200050A3C7E19B42"), user);
    p.gen2.emplace_back(hex("3034257BF400B7800004CB2F"), hex("E2003412013A02000D5E6F71"), user);
    p.gen2.emplace_back(hex("E28011606000020A3B4C5D6E"), hex("E2801160200012345678ABCD"), user);
    Gen2Tag guarded(hex("35000A1B2C3D4E5F6071829304A5B6C7"), hex("E28011702000FEDCBA987654"), user,
                    0x87654321, 0x12345678);
    // Set directly, without the Lock command's permalock rules. Locked leaves the permalock bit
    // clear, so the setting can still be changed.
    guarded.setLockBits(LockField::Kill, lock::Locked);
    guarded.setLockBits(LockField::Access, lock::Locked);
    p.gen2.push_back(std::move(guarded));

    p.iso6b.push_back(iso6b("E0040100A1B2C3D4"));
    p.iso6b.push_back(iso6b("E0040100A1B2C3D5"));
    return p;
}

// Neither prefix may be longer than 12 bytes, because the remaining length is an unsigned
// subtraction. The prefixes must also leave room for count different values, or the loop cannot
// finish.
std::vector<Gen2Tag> distinctRandomTags(std::size_t count, std::uint64_t seed,
                                        const std::vector<std::uint8_t>& epcPrefix,
                                        const std::vector<std::uint8_t>& tidPrefix) {
    constexpr std::size_t kIdBytes = 12;
    // mt19937_64's output is fixed by the standard, so a seed gives the same field everywhere.
    std::mt19937_64 rng(seed);
    const auto randomBytes = [&rng](std::vector<std::uint8_t>& out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // One draw per byte, taking the top eight bits. Changing this changes the tags every
            // seed gives.
            out.push_back(static_cast<std::uint8_t>(rng() >> 56));
        }
    };
    std::set<std::vector<std::uint8_t>> epcs;
    std::set<std::vector<std::uint8_t>> tids;
    std::vector<Gen2Tag> tags;
    tags.reserve(count);
    const std::vector<std::uint8_t> user(64, 0);
    while (tags.size() < count) {
        std::vector<std::uint8_t> epc = epcPrefix;
        randomBytes(epc, kIdBytes - epcPrefix.size());
        std::vector<std::uint8_t> tid = tidPrefix;
        randomBytes(tid, kIdBytes - tidPrefix.size());
        // A repeat of either value drops both, and the next pass continues with fresh draws.
        if (epcs.contains(epc) || tids.contains(tid)) {
            continue;
        }
        // The sets take copies, so this has to come before epc is moved into the tag.
        epcs.insert(epc);
        tids.insert(tid);
        tags.emplace_back(std::move(epc), std::move(tid), user);
    }
    return tags;
}

std::vector<Gen2Tag> randomGen2Tags(std::size_t count, std::uint64_t seed) {
    if (count > kMaxRandomTags) {
        throw std::invalid_argument("too many random tags");
    }
    return distinctRandomTags(count, seed, {0x30}, {0xE2, 0x80, 0x11, 0x05, 0x20, 0x00});
}

} // namespace vq::sim
