/*
 * Packs and unpacks the reader's frequency pair, information record and connect answer, and words
 * the reason a parameter value is refused. The problem functions share one convention: an empty
 * optional means the value is accepted, a string says what is wrong with it. Decoding does not
 * judge values, so whether a decoded band and its channels make sense is a separate question for
 * frequencyProblem. ConnectReply leaves the second half of its bytes to ReaderInfo.
 */
#include "protocol/reader_params.h"

#include "protocol/byte_cursor.h"
#include "protocol/codes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace vq::proto {

// For example, high 0x4E and low 0x00 give band 1 << 2 | 0 = 4, lowest channel 0 and highest
// channel 14: the whole EU band.
FrequencyRange decodeFrequency(FrequencyBytes bytes) {
    return {static_cast<std::uint8_t>((bytes.high >> 6) << 2 | (bytes.low >> 6)),
            static_cast<std::uint8_t>(bytes.low & 0x3F),
            static_cast<std::uint8_t>(bytes.high & 0x3F)};
}

// An out-of-range value wraps silently instead of failing: channel 64 goes out as 0 and band 20 as
// 4. Check with frequencyProblem first.
FrequencyBytes encodeFrequency(const FrequencyRange& range) {
    return {static_cast<std::uint8_t>(((range.band >> 2) & 0x03) << 6 | (range.highChannel & 0x3F)),
            static_cast<std::uint8_t>((range.band & 0x03) << 6 | (range.lowChannel & 0x3F))};
}

bool validFrequency(const FrequencyRange& range) {
    return !frequencyProblem(range);
}

std::string mhzText(double mhz, char decimalSeparator) {
    // to_chars ignores the C locale, so the separator is exactly the one asked for.
    std::array<char, 64> buf{};
    // At 15 significant digits a decimal such as 903.8 survives the trip through a double; more
    // digits could bring out the binary rounding error.
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), mhz, std::chars_format::general, 15);
    if (ec != std::errc{}) {
        return {};
    }
    std::string text(buf.data(), end);
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

namespace {

std::string outside(const char* what, unsigned value, unsigned low, unsigned high) {
    return std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) +
           ".." + std::to_string(high);
}

} // namespace

std::optional<std::string> addressProblem(std::uint8_t address) {
    // 255 is the one std::uint8_t value above kMaxAddress, so the fixed text fits every refusal.
    if (address > kMaxAddress) {
        return "reader address 255 is the broadcast address, not one a reader can have (0..254)";
    }
    return std::nullopt;
}

std::optional<std::string> powerProblem(std::uint8_t dbm) {
    if (dbm > kMaxPower) {
        return outside("power", dbm, 0, kMaxPower) + " dBm";
    }
    return std::nullopt;
}

std::optional<std::string> scanTimeProblem(std::uint8_t scanTime) {
    // No upper test is needed while kMaxScanTime is the largest std::uint8_t; lowering that limit
    // means adding one here.
    if (scanTime < kMinScanTime) {
        return outside("scan time", scanTime, kMinScanTime, kMaxScanTime) + " (x 100 ms)";
    }
    return std::nullopt;
}

std::optional<std::string> baudProblem(std::uint8_t baudCode) {
    if (!baudRateOfCode(baudCode)) {
        return "baud code " + std::to_string(baudCode) + " names no line rate";
    }
    return std::nullopt;
}

bool parameterInForce(std::int32_t result) {
    return result == status::Ok || result == status::SaveFailed;
}

std::optional<std::string> frequencyProblem(const FrequencyRange& range) {
    // The band comes first because it sets the channel limit: EU has 15 channels, so channel 15
    // yields "channel 15 outside 0..14 of the EU band".
    const Band* band = bandOfCode(range.band);
    if (band == nullptr) {
        return outside("band code", range.band, 0, kBandCount - 1);
    }
    for (const unsigned channel : {range.lowChannel, range.highChannel}) {
        if (channel >= band->channels) {
            return outside("channel", channel, 0, band->channels - 1u) + " of the " + band->name +
                   " band";
        }
    }
    // Equal channels pass, which makes a range of a single channel valid.
    if (range.lowChannel > range.highChannel) {
        return "lowest channel " + std::to_string(range.lowChannel) + " above highest channel " +
               std::to_string(range.highChannel);
    }
    return std::nullopt;
}

// The order of the calls is the wire layout, and decode must read in the same order.
std::vector<std::uint8_t> ReaderInfo::encode() const {
    return ByteWriter()
        .u8(versionMajor)
        .u8(versionMinor)
        .u8(type)
        .u8(protocols)
        .u8(frequency.high)
        .u8(frequency.low)
        .u8(power)
        .u8(scanTime)
        .take();
}

std::optional<ReaderInfo> ReaderInfo::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    ReaderInfo info;
    info.versionMajor = in.u8();
    info.versionMinor = in.u8();
    info.type = in.u8();
    info.protocols = in.u8();
    info.frequency.high = in.u8();
    info.frequency.low = in.u8();
    info.power = in.u8();
    info.scanTime = in.u8();
    if (!in.complete()) {
        return std::nullopt;
    }
    return info;
}

std::vector<std::uint8_t> ConnectReply::encode() const {
    return ByteWriter().bytes(mark.bytes).bytes(info.encode()).take();
}

std::optional<ConnectReply> ConnectReply::decode(std::span<const std::uint8_t> data) {
    // The exact size, 8 + 8 bytes, must be settled first: copy_n and subspan below do not check
    // bounds. The mark is copied, not compared; matching it with the one sent is left to the
    // caller.
    if (data.size() != kSize) {
        return std::nullopt;
    }
    ConnectReply reply;
    std::copy_n(data.begin(), ConnectMark::kSize, reply.mark.bytes.begin());
    const auto info = ReaderInfo::decode(data.subspan(ConnectMark::kSize));
    if (!info) {
        return std::nullopt;
    }
    reply.info = *info;
    return reply;
}

} // namespace vq::proto
