#include "protocol/hex.h"

namespace vq::proto {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

} // namespace

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    std::string out;
    appendHex(out, bytes);
    return out;
}

void appendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    out.reserve(out.size() + bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
}

std::string hexDigits(std::uint32_t value) {
    std::string out;
    do {
        out.insert(out.begin(), kDigits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    if (out.size() < 2) {
        out.insert(out.begin(), '0');
    }
    return out;
}

std::string hexByte(std::uint8_t value) {
    return {'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
}

} // namespace vq::proto
