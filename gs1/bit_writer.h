// Most-significant-bit-first writing of EPC fields, the order BitReader reads them in: what
// the benchmark and the fuzzer build their EPCs with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vq::gs1 {

struct BitWriter {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;

    // The count low bits of value, the most significant first.
    void put(std::uint64_t value, unsigned count) {
        for (unsigned i = count; i > 0; --i) {
            if (pos / 8 == bytes.size()) {
                bytes.push_back(0);
            }
            if ((value >> (i - 1)) & 1u) {
                bytes[pos / 8] |= static_cast<std::uint8_t>(0x80u >> (pos % 8));
            }
            ++pos;
        }
    }
};

} // namespace vq::gs1
