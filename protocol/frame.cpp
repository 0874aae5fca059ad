/*
 * Builds wire frames and picks them out of a byte stream, with one table-driven CRC for both ways.
 * On the receiving side push() only appends, while next() does the searching and hands out one
 * frame per call, so a caller repeats it until it returns nothing. Bytes before start_ are spent,
 * but stay in buffer_ until compact() removes them.
 */
#include "protocol/frame.h"

#include <algorithm>
#include <array>

namespace vq::proto {

namespace {

// Each entry is the effect of one top byte after eight shifts. For i = 1, 0x0100 reaches 0x8000
// after seven, and the eighth drops that bit and leaves 0x1021.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

std::uint8_t startByte(Direction d) {
    return d == Direction::Request ? kRequestStart : kReplyStart;
}
std::size_t overhead(Direction d) {
    return d == Direction::Request ? kRequestOverhead : kReplyOverhead;
}

} // namespace

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (std::uint8_t b : bytes) {
        // The register's high byte and the input byte choose the entry, and the low byte moves up.
        // From 0xFFFF, input 0xFF picks entry 0 and gives 0xFF00.
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
    }
    return crc;
}

std::optional<std::vector<std::uint8_t>> encode(const Frame& frame) {
    const std::size_t total = overhead(frame.direction) + frame.data.size();
    if (total > kMaxFrame) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(total);
    out.push_back(startByte(frame.direction));
    // LEN leaves out the start byte and itself: a request without data is 7 bytes long and carries
    // 5. The size check above keeps this within one byte.
    out.push_back(static_cast<std::uint8_t>(total - 2));
    out.push_back(frame.address);
    out.push_back(frame.seq);
    out.push_back(frame.cmd);
    if (frame.direction == Direction::Reply) {
        out.push_back(frame.status);
    }
    out.insert(out.end(), frame.data.begin(), frame.data.end());
    // Taken before the CRC is appended, so it covers everything from the start byte on; the parser
    // checks the same range, high byte first.
    const std::uint16_t crc = crc16(out);
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return out;
}

std::optional<std::vector<std::uint8_t>> encodeRequest(std::uint8_t address, std::uint8_t seq,
                                                       std::uint8_t cmd,
                                                       std::span<const std::uint8_t> data) {
    return encode(Frame{Direction::Request, address, seq, cmd, 0, {data.begin(), data.end()}});
}

std::optional<std::vector<std::uint8_t>> encodeReply(std::uint8_t address, std::uint8_t seq,
                                                     std::uint8_t cmd, std::uint8_t status,
                                                     std::span<const std::uint8_t> data) {
    return encode(Frame{Direction::Reply, address, seq, cmd, status, {data.begin(), data.end()}});
}

void FrameParser::push(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// The counters are kept, and the bytes dropped here are not added to discarded_.
void FrameParser::reset() {
    buffer_.clear();
    start_ = 0;
}

void FrameParser::compact() {
    // Erasing moves the remaining bytes down, so it waits until all are spent or more than 4096
    // have piled up.
    if (start_ > 0 && (start_ >= buffer_.size() || start_ > 4096)) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

// Only looks ahead: candidates that fail here change neither start_ nor the counters. Offsets are
// into buffer_, not relative to start_.
std::optional<std::size_t> FrameParser::findCompleteFrame(std::size_t from) const {
    const std::uint8_t sof = startByte(direction_);
    const std::size_t minTotal = overhead(direction_);
    for (std::size_t i = from; i + 1 < buffer_.size(); ++i) {
        if (buffer_[i] != sof) {
            continue;
        }
        const std::size_t total = std::size_t{buffer_[i + 1]} + 2;
        if (total < minTotal || buffer_.size() - i < total) {
            continue;
        }
        const std::span<const std::uint8_t> raw(buffer_.data() + i, total);
        const std::uint16_t got =
            static_cast<std::uint16_t>((raw[total - 2] << 8) | raw[total - 1]);
        if (crc16(raw.first(total - 2)) == got) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<Frame> FrameParser::next() {
    const std::uint8_t sof = startByte(direction_);
    const std::size_t minTotal = overhead(direction_);
    for (;;) {
        // Drop everything before the next start byte.
        auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
        auto found = std::find(begin, buffer_.end(), sof);
        discarded_ += static_cast<std::size_t>(found - begin);
        start_ = static_cast<std::size_t>(found - buffer_.begin());
        // A lone start byte stays buffered, since its LEN has yet to arrive.
        if (pending() < 2) {
            compact();
            return std::nullopt;
        }
        const std::size_t total = std::size_t{buffer_[start_ + 1]} + 2;
        // For a reply, LEN 5 would mean 7 bytes, one short of the smallest frame.
        if (total < minTotal) {
            ++discarded_;
            ++start_;
            continue;
        }
        if (pending() < total) {
            // The candidate is incomplete, but its start byte may be noise with a large LEN.
            // A complete frame with a good CRC further on settles it: skip to that frame.
            if (const auto later = findCompleteFrame(start_ + 1)) {
                // The skipped bytes count as discarded but not as a CRC failure, because the
                // candidate was never complete enough to check.
                discarded_ += *later - start_;
                start_ = *later;
                continue;
            }
            compact();
            return std::nullopt;
        }
        const std::span<const std::uint8_t> raw(buffer_.data() + start_, total);
        const std::uint16_t want = crc16(raw.first(total - 2));
        const std::uint16_t got =
            static_cast<std::uint16_t>((raw[total - 2] << 8) | raw[total - 1]);
        if (want != got) {
            // One damaged frame can raise this more than once, as start byte values inside it are
            // tried as candidates too.
            ++crcFailures_;
            ++discarded_;
            ++start_;
            continue;
        }
        Frame frame;
        frame.direction = direction_;
        frame.address = raw[2];
        frame.seq = raw[3];
        frame.cmd = raw[4];
        std::size_t dataAt = 5;
        if (direction_ == Direction::Reply) {
            frame.status = raw[5];
            dataAt = 6;
        }
        // The data is copied, without the two CRC bytes, before compact() may erase the bytes that
        // raw points to.
        frame.data.assign(raw.begin() + static_cast<std::ptrdiff_t>(dataAt), raw.end() - 2);
        start_ += total;
        compact();
        return frame;
    }
}

} // namespace vq::proto
