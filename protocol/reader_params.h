// The reader's own parameters as the wire carries them: the information record, the frequency
// byte pair with its band table, and the limits of every parameter a host may write.
#pragma once

#include "protocol/codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vq::proto {

inline constexpr std::uint8_t kMaxPower = 30;     // dBm
inline constexpr std::uint8_t kMinScanTime = 3;   // x 100 ms
inline constexpr std::uint8_t kMaxScanTime = 255; // x 100 ms
inline constexpr std::uint8_t kMaxAddress = 0xFE; // 0xFF is the broadcast address
// Protocol flags of the information record: EPC Gen2 and ISO 18000-6B.
inline constexpr std::uint8_t kProtocolGen2And6B = 0x02;
// What readers of this family report: that flag and the reserved bit 0, which hosts ignore.
inline constexpr std::uint8_t kFamilyProtocolFlags = kProtocolGen2And6B | 0x01;

// Band codes 0-4. Whole kHz keep every channel's frequency exact.
struct Band {
    const char* name;
    std::uint32_t baseKHz; // channel 0
    std::uint32_t stepKHz;
    std::uint8_t channels; // channels 0 .. channels-1
};
inline constexpr Band kBands[] = {
    {"User", 902600, 400, 63},   {"Chinese 2", 920125, 250, 20}, {"US", 902750, 500, 50},
    {"Korean", 917100, 200, 32}, {"EU", 865100, 200, 15},
};
inline constexpr std::size_t kBandCount = std::size(kBands);

inline const Band* bandOfCode(unsigned code) {
    return code < kBandCount ? &kBands[code] : nullptr;
}
// Channels are not limited to the band's list here: a reader may report any six-bit channel.
inline std::uint32_t channelKHz(const Band& band, unsigned channel) {
    return band.baseKHz + band.stepKHz * channel;
}
// The same in MHz: the exact kHz divided once, so the result is the double nearest the
// nominal frequency (a sum in MHz lands one bit off for e.g. 903.8).
inline double channelMHz(const Band& band, unsigned channel) {
    return static_cast<double>(channelKHz(band, channel)) / 1000.0;
}

// A frequency in MHz as operators read it: the shortest general decimal form with at most 15
// significant digits, trailing zeros dropped, no decimal point for a whole number ("902.6",
// "903", "920.125"), the point written as decimalSeparator. Callers add the unit.
std::string mhzText(double mhz, char decimalSeparator = '.');

// The frequency range is kept in two bytes, each a channel in bits 5-0 and two bits of the
// four-bit band code in bits 7-6: the high-frequency byte carries code bits 3-2, the
// low-frequency byte code bits 1-0.
struct FrequencyRange {
    std::uint8_t band = 0; // 0-15; only 0-4 name a band
    std::uint8_t lowChannel = 0;
    std::uint8_t highChannel = 0;

    bool operator==(const FrequencyRange&) const = default;
};
struct FrequencyBytes {
    std::uint8_t high = 0;
    std::uint8_t low = 0;

    bool operator==(const FrequencyBytes&) const = default;
};

FrequencyRange decodeFrequency(FrequencyBytes bytes);
// Band code and channels are masked to their bit widths.
FrequencyBytes encodeFrequency(const FrequencyRange& range);
// A known band, both channels in it, lowest <= highest: what a reader accepts
// (frequencyProblem says what is wrong otherwise).
bool validFrequency(const FrequencyRange& range);

// Why a reader refuses a parameter value (status 0xFF); nothing when it takes it. Hosts check
// before sending so that the operator learns which value and which range.
std::optional<std::string> addressProblem(std::uint8_t address);
std::optional<std::string> powerProblem(std::uint8_t dbm);
std::optional<std::string> scanTimeProblem(std::uint8_t scanTime);
std::optional<std::string> frequencyProblem(const FrequencyRange& range);
// A baud code that names no line rate.
std::optional<std::string> baudProblem(std::uint8_t baudCode);

// The five parameters a host writes to set a reader up, in the order it writes them.
struct ReaderParameters {
    std::uint8_t address = 0;
    std::uint8_t power = 0; // dBm
    FrequencyRange frequency;
    std::uint8_t baudCode = kShippedBaudCode;
    std::uint8_t scanTime = 0; // x 100 ms
};
// The default set a host restores (the window's "Default Parameter"): address 0x00, 13 dBm,
// the whole User band, the rate a reader ships at, 3 s.
inline constexpr ReaderParameters kDefaultParameters{
    0x00, 13, {0, 0, static_cast<std::uint8_t>(kBands[0].channels - 1)}, kShippedBaudCode, 30};

// Whether a parameter write's result leaves the new value in force: 0x13 says the reader could
// not store it, yet works with it until power-off, so a host must follow it as after 0x00.
bool parameterInForce(std::int32_t result);

// GetInfo's answer.
struct ReaderInfo {
    std::uint8_t versionMajor = 0;
    std::uint8_t versionMinor = 0;
    std::uint8_t type = 0;
    std::uint8_t protocols = 0;
    FrequencyBytes frequency;
    std::uint8_t power = 0;
    std::uint8_t scanTime = 0;

    static constexpr std::size_t kSize = 8;
    std::vector<std::uint8_t> encode() const;
    static std::optional<ReaderInfo> decode(std::span<const std::uint8_t> data);
    bool operator==(const ReaderInfo&) const = default;
};

// Connect opens a connection on the line. The host sends a connection mark it has never used
// before; the reader answers with the mark and its information record, and sends nothing of any
// earlier request after that answer. So the host, taking only the answer with its own mark,
// knows that every later answer belongs to a request of this connection.
struct ConnectMark {
    static constexpr std::size_t kSize = 8;
    std::array<std::uint8_t, kSize> bytes{};
    bool operator==(const ConnectMark&) const = default;
};

struct ConnectReply {
    ConnectMark mark;
    ReaderInfo info;

    static constexpr std::size_t kSize = ConnectMark::kSize + ReaderInfo::kSize;
    std::vector<std::uint8_t> encode() const;
    static std::optional<ConnectReply> decode(std::span<const std::uint8_t> data);
};

} // namespace vq::proto
