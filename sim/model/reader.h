// The reader: its parameters, the tags in its field, and the answer to each request frame
// as the wire protocol defines it. No I/O and no clock: the serving layer feeds frames in,
// writes the answers out and decides about line speed and timing.
#pragma once

#include "protocol/frame.h"
#include "protocol/reader_params.h"
#include "sim/model/gen2_tag.h"
#include "sim/model/iso6b_tag.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace vq::sim {

struct Population {
    std::vector<Gen2Tag> gen2;
    std::vector<Iso6bTag> iso6b;
};

struct ReaderParams {
    std::uint8_t address = 0x00;
    std::uint8_t versionMajor = 3;
    std::uint8_t versionMinor = 1;
    std::uint8_t type = 8;
    std::uint8_t protocols = proto::kFamilyProtocolFlags;
    // User band (code 0), channels 0 to 62.
    proto::FrequencyBytes frequency{0x3E, 0x00};
    std::uint8_t power = 13;
    std::uint8_t scanTime = 30; // units of 100 ms
    std::uint8_t baudCode = proto::kShippedBaudCode;
    // Records one inventory round can hold; 0 = no limit. A fuller field ends the round with
    // "tag memory full".
    std::size_t tagCapacity = 0;
    // Air time one tag takes in a round; when the field needs longer than the scan time the
    // round stops early. 0 = tags take no time.
    std::uint32_t tagReadMs = 0;

    proto::ReaderInfo info() const {
        return {versionMajor, versionMinor, type, protocols, frequency, power, scanTime};
    }
};

class Reader {
public:
    explicit Reader(ReaderParams params = {}, Population population = {})
        : params_(params), population_(std::move(population)) {}

    // From now on the tags answer each inventory round in a random order drawn from seed, as
    // the random slots of Gen2 anti-collision give; by default they answer in field order.
    void shuffleRounds(std::uint64_t seed) { roundOrder_.emplace(seed); }

    // The reply frames, in order; none when the request is for another reader. Every change a
    // request makes to the reader or its tags stays for the reader's lifetime.
    std::vector<proto::Frame> handle(const proto::Frame& request);

    // The air time the last handled request spent on tags (inventory rounds), for a serving
    // layer that models timing.
    std::uint32_t lastAirTimeMs() const { return lastAirTimeMs_; }

    const ReaderParams& params() const { return params_; }
    ReaderParams& params() { return params_; }
    const Population& population() const { return population_; }
    Population& population() { return population_; }

private:
    std::vector<proto::Frame> g2Inventory(const proto::Frame& request);

    proto::Frame reply(const proto::Frame& request, std::uint8_t status,
                       std::vector<std::uint8_t> data) const;

    ReaderParams params_;
    Population population_;
    std::uint32_t lastAirTimeMs_ = 0;
    std::optional<std::mt19937_64> roundOrder_;
};

} // namespace vq::sim
