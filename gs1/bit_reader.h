// Most-significant-bit-first reading of an EPC's fields, which do not sit on byte boundaries.
// A read past the end yields zero and marks the reader failed, so a decoder never touches
// memory outside the span whatever the input claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vq::gs1 {

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Up to 64 bits as an unsigned integer, the first bit read the most significant.
    std::uint64_t read(unsigned count) {
        if (count > 64 || count > remaining()) {
            failed_ = true;
            pos_ = bitCount();
            return 0;
        }
        if (count > 56) {
            const std::uint64_t high = read(count - 32);
            return high << 32 | read(32);
        }
        // The bytes holding the field, at most 8 of them for up to 56 bits at any offset.
        const std::size_t first = pos_ / 8;
        const std::size_t last = (pos_ + count + 7) / 8;
        std::uint64_t window = 0;
        for (std::size_t i = first; i < last; ++i) {
            window = window << 8 | bytes_[i];
        }
        const unsigned unused = static_cast<unsigned>(last * 8 - pos_ - count);
        pos_ += count;
        const std::uint64_t mask = count == 0 ? 0 : ~std::uint64_t{0} >> (64 - count);
        return window >> unused & mask;
    }

    // True when the next `count` bits (all of them there) are zero; consumes them.
    bool zeros(std::size_t count) {
        while (count > 0) {
            const unsigned take = count < 64 ? static_cast<unsigned>(count) : 64;
            if (read(take) != 0 || failed_) {
                return false;
            }
            count -= take;
        }
        return !failed_;
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bitCount() - pos_; }
    bool failed() const { return failed_; }

private:
    std::size_t bitCount() const { return bytes_.size() * 8; }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace vq::gs1
