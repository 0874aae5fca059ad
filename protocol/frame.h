// Frame codec of the reader wire protocol: building, CRC and a streaming parser that
// resynchronises after garbage. No I/O; shared by the driver and the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vq::proto {

inline constexpr std::uint8_t kRequestStart = 0xA5;
inline constexpr std::uint8_t kReplyStart = 0x5A;
// LEN counts the bytes after it, CRC included, and is one byte.
inline constexpr std::size_t kMaxLen = 255;
inline constexpr std::size_t kMaxFrame = 2 + kMaxLen;
// Request: SOF LEN ADR SEQ CMD DATA CRC(2); reply: SOF LEN ADR SEQ CMD STATUS DATA CRC(2).
inline constexpr std::size_t kRequestOverhead = 7;
inline constexpr std::size_t kReplyOverhead = 8;
inline constexpr std::size_t kMaxRequestData = kMaxFrame - kRequestOverhead; // 250
inline constexpr std::size_t kMaxReplyData = kMaxFrame - kReplyOverhead;     // 249

// CRC-16/IBM-3740 (also known as CCITT-FALSE): poly 0x1021, init 0xFFFF, no reflection,
// no final xor; check value over "123456789" is 0x29B1.
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

enum class Direction { Request, Reply };

struct Frame {
    Direction direction = Direction::Request;
    std::uint8_t address = 0;
    std::uint8_t seq = 0;
    std::uint8_t cmd = 0;
    std::uint8_t status = 0; // replies only
    std::vector<std::uint8_t> data;

    bool operator==(const Frame&) const = default;
};

// Encodes a frame; returns nothing when the data does not fit one frame.
std::optional<std::vector<std::uint8_t>> encode(const Frame& frame);
std::optional<std::vector<std::uint8_t>> encodeRequest(std::uint8_t address, std::uint8_t seq,
                                                       std::uint8_t cmd,
                                                       std::span<const std::uint8_t> data);
std::optional<std::vector<std::uint8_t>> encodeReply(std::uint8_t address, std::uint8_t seq,
                                                     std::uint8_t cmd, std::uint8_t status,
                                                     std::span<const std::uint8_t> data);

// Streaming parser for one direction. Bytes go in as they arrive, in pieces of any size;
// complete frames come out. A start byte whose frame fails its CRC or has an impossible length
// is taken for garbage: the parser skips that byte and searches again, so a real frame hidden
// behind noise is still found. A start byte in noise whose LEN promises more bytes than have
// come does not hold up a complete, CRC-valid frame behind it. It counts what it threw away so that
// callers can tell a corrupted answer (CRC failures) from silence.
class FrameParser {
public:
    explicit FrameParser(Direction direction) : direction_(direction) {}

    void push(std::span<const std::uint8_t> bytes);
    // Next complete frame, if one is buffered.
    std::optional<Frame> next();

    // Bytes held that do not yet form a complete frame.
    std::size_t pending() const { return buffer_.size() - start_; }
    std::size_t crcFailures() const { return crcFailures_; }
    std::size_t bytesDiscarded() const { return discarded_; }
    void reset();

private:
    void compact();
    std::optional<std::size_t> findCompleteFrame(std::size_t from) const;

    Direction direction_;
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    std::size_t crcFailures_ = 0;
    std::size_t discarded_ = 0;
};

} // namespace vq::proto
