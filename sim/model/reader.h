// The reader: its parameters, the tags in its field, and the answer to each request frame
// as the wire protocol defines it. No I/O and no clock: the serving layer feeds frames in,
// writes the answers out and decides about line speed and timing.
#pragma once

#include "protocol/frame.h"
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
    std::uint8_t protocols = 0x03;
    // User band (code 0), channels 0 to 62.
    std::uint8_t freqHigh = 0x3E;
    std::uint8_t freqLow = 0x00;
    std::uint8_t power = 13;
    std::uint8_t scanTime = 30; // units of 100 ms
    std::uint8_t baudCode = 5;
    // Records one inventory round can hold; 0 = no limit. A fuller field ends the round with
    // "tag memory full".
    std::size_t tagCapacity = 0;
    // Air time one tag takes in a round; when the field needs longer than the scan time the
    // round stops early. 0 = tags take no time.
    std::uint32_t tagReadMs = 0;
};

inline constexpr std::uint8_t kMaxPower = 30;
inline constexpr std::uint8_t kMinScanTime = 3;
inline constexpr std::size_t kMaxReadWords = 120;

struct Band {
    double baseMHz;
    double stepMHz;
    std::uint8_t channels;
};
// Band codes 0-4: User, Chinese 2, US, Korean, EU.
inline constexpr Band kBands[] = {
    {902.6, 0.4, 63}, {920.125, 0.25, 20}, {902.75, 0.5, 50}, {917.1, 0.2, 32}, {865.1, 0.2, 15}};

// Band code and channels of a frequency byte pair, when they form a valid range.
struct FrequencyRange {
    std::uint8_t band;
    std::uint8_t lowChannel;
    std::uint8_t highChannel;
};
bool validFrequencyPair(std::uint8_t high, std::uint8_t low);
FrequencyRange decodeFrequencyPair(std::uint8_t high, std::uint8_t low);
void encodeFrequencyPair(const FrequencyRange& range, std::uint8_t& high, std::uint8_t& low);

class Reader {
public:
    explicit Reader(ReaderParams params = {}, Population population = {})
        : params_(params), population_(std::move(population)) {}

    // From now on the tags answer each inventory round in a random order drawn from seed, as
    // the random slots of Gen2 anti-collision give; by default they answer in field order.
    void shuffleRounds(std::uint64_t seed) { roundOrder_.emplace(seed); }

    // The reply frames, in order; none when the request is for another reader.
    std::vector<proto::Frame> handle(const proto::Frame& request);

    // The air time the last handled request spent on tags (inventory rounds), for a serving
    // layer that models timing.
    std::uint32_t lastAirTimeMs() const { return lastAirTimeMs_; }

    const ReaderParams& params() const { return params_; }
    ReaderParams& params() { return params_; }
    const Population& population() const { return population_; }
    Population& population() { return population_; }

private:
    struct Answer {
        std::uint8_t status;
        std::vector<std::uint8_t> data;
    };

    Answer getInfo(const std::vector<std::uint8_t>& data) const;
    Answer setAddress(const std::vector<std::uint8_t>& data);
    Answer setPower(const std::vector<std::uint8_t>& data);
    Answer setFrequency(const std::vector<std::uint8_t>& data);
    Answer setBaud(const std::vector<std::uint8_t>& data);
    Answer setScanTime(const std::vector<std::uint8_t>& data);
    Answer g2Read(const std::vector<std::uint8_t>& data) const;
    std::vector<proto::Frame> g2Inventory(const proto::Frame& request);

    proto::Frame reply(const proto::Frame& request, std::uint8_t status,
                       std::vector<std::uint8_t> data) const;

    ReaderParams params_;
    Population population_;
    std::uint32_t lastAirTimeMs_ = 0;
    std::optional<std::mt19937_64> roundOrder_;
};

} // namespace vq::sim
