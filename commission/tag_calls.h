// The tag operations of a commissioning run, each exactly one call of the driver's C API on an
// open port, addressed to the tag whose whole EPC is the target (never "whichever tag answers").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq::commission {

using Bytes = std::vector<std::uint8_t>;

// One call's outcome: the driver's result and, for 0xFC, the tag's own error code.
struct CallResult {
    std::int32_t result = 0;
    std::int32_t tagError = -1;

    bool ok() const { return result == 0; }
    // "0xFB (no tag)", "0xFC (tag error), tag error 0x04 (memory locked)".
    std::string text() const;
};

class TagCalls {
public:
    TagCalls(std::int32_t handle, std::uint8_t address) : handle_(handle), address_(address) {}

    // The EPCs of one inventory round, in the order they answered; ok() also when no tag did.
    CallResult inventory(std::vector<Bytes>& epcs);
    CallResult read(const Bytes& target, std::uint8_t bank, std::uint8_t wordPtr,
                    std::uint8_t words, std::uint32_t password, Bytes& out);
    CallResult write(const Bytes& target, std::uint8_t bank, std::uint8_t wordPtr,
                     const Bytes& data, std::uint32_t password);
    CallResult lock(const Bytes& target, std::uint8_t area, std::uint8_t level,
                    std::uint32_t password);

private:
    std::int32_t handle_;
    std::uint8_t address_;
};

} // namespace vq::commission
