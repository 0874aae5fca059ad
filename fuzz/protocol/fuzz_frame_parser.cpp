// Arbitrary bytes, pushed in arbitrary pieces, into the frame parser of both directions.
// Checks: every frame that comes out re-encodes to a CRC-valid frame that parses back to the
// same frame; the parser never holds more than one incomplete frame's worth of bytes; every
// byte pushed is accounted for as discarded, part of a frame, or pending; and a valid frame
// sent after the noise is found unless a frame decoded from the noise overlaps it.
#include "protocol/frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

using namespace vq::proto;

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

struct SplitRng {
    std::uint32_t state;
    std::size_t next(std::size_t left) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Mostly small pieces, sometimes everything at once.
        const std::size_t piece = (state & 7) == 0 ? left : 1 + (state >> 8) % 40;
        return piece < left ? piece : left;
    }
};

void checkFrame(const Frame& f, Direction dir) {
    require(f.direction == dir);
    const auto wire = encode(f);
    require(wire.has_value());
    require(wire->size() <= kMaxFrame);
    const std::size_t n = wire->size();
    const std::uint16_t crc = static_cast<std::uint16_t>(((*wire)[n - 2] << 8) | (*wire)[n - 1]);
    require(crc16(std::span(wire->data(), n - 2)) == crc);
    FrameParser again(dir);
    again.push(*wire);
    const auto back = again.next();
    require(back.has_value() && *back == f);
    require(again.pending() == 0 && again.crcFailures() == 0);
}

void run(std::span<const std::uint8_t> noise, std::uint32_t seed, Direction dir) {
    const std::uint8_t cmd = 0x21;
    Frame planted{dir,
                  0x07,
                  0x99,
                  cmd,
                  dir == Direction::Reply ? std::uint8_t{0x01} : std::uint8_t{0},
                  {0x01, 0x02, 0x03}};
    const auto plantedWire = *encode(planted);
    std::vector<std::uint8_t> stream(noise.begin(), noise.end());
    stream.insert(stream.end(), plantedWire.begin(), plantedWire.end());

    FrameParser parser(dir);
    SplitRng rng{seed | 1u};
    std::size_t pushed = 0;
    std::size_t frameBytes = 0;
    bool overlapped = false;
    bool found = false;
    while (pushed < stream.size()) {
        const std::size_t piece = rng.next(stream.size() - pushed);
        parser.push(std::span(stream.data() + pushed, piece));
        pushed += piece;
        while (const auto f = parser.next()) {
            checkFrame(*f, dir);
            const std::size_t start = parser.bytesDiscarded() + frameBytes;
            const std::size_t size = encode(*f)->size();
            frameBytes += size;
            if (start == noise.size() && *f == planted) {
                found = true;
            } else if (start < noise.size() && start + size > noise.size()) {
                overlapped = true;
            }
        }
        require(parser.pending() < kMaxFrame);
        require(parser.bytesDiscarded() + frameBytes + parser.pending() == pushed);
    }
    require(found || overlapped);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::uint32_t seed = 0;
    for (int i = 0; i < 4; ++i) {
        seed = (seed << 8) | data[i];
    }
    const std::span<const std::uint8_t> noise(data + 4, size - 4);
    run(noise, seed, Direction::Request);
    run(noise, seed, Direction::Reply);
    return 0;
}
