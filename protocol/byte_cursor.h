// Bounds-checked reading and plain appending of message payloads. A read past the end never
// touches memory outside the span: it yields zeros and marks the cursor failed, so a decoder
// reads its fields straight through and checks once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vq::proto {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8() {
        if (!take(1)) {
            return 0;
        }
        return bytes_[pos_ - 1];
    }

    // Big-endian, as every multi-byte field of the protocol.
    std::uint32_t u32() {
        if (!take(4)) {
            return 0;
        }
        const std::uint8_t* p = bytes_.data() + pos_ - 4;
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               p[3];
    }

    std::vector<std::uint8_t> bytes(std::size_t count) {
        if (!take(count)) {
            return {};
        }
        const auto* first = bytes_.data() + pos_ - count;
        return {first, first + count};
    }

    std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
    bool ok() const { return ok_; }
    // Every byte read, none missing: the payload had exactly the expected shape.
    bool complete() const { return ok_ && pos_ == bytes_.size(); }

private:
    bool take(std::size_t count) {
        if (!ok_ || bytes_.size() - pos_ < count) {
            ok_ = false;
            return false;
        }
        pos_ += count;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    ByteWriter& u32(std::uint32_t v) {
        out_.insert(out_.end(),
                    {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        return *this;
    }
    ByteWriter& bytes(std::span<const std::uint8_t> b) {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

} // namespace vq::proto
