// An ISO 18000-6B tag: an 8-byte ID that is also bytes 0-7 of its memory, up to 224 bytes of
// memory, and a permanent lock per byte. The ID bytes are locked, as tags leave the factory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vq::sim {

inline constexpr std::size_t kIso6bIdBytes = 8;
inline constexpr std::size_t kIso6bMaxMemory = 224;

class Iso6bTag {
public:
    using Id = std::array<std::uint8_t, kIso6bIdBytes>;

    // memory: the whole image from byte 0; kIso6bIdBytes to kIso6bMaxMemory bytes whose first
    // bytes are the ID. An empty image means the ID followed by zeros up to the largest size.
    Iso6bTag(const Id& id, std::vector<std::uint8_t> memory = {});

    const Id& id() const { return id_; }
    const std::vector<std::uint8_t>& memory() const { return memory_; }
    bool byteLocked(std::size_t address) const {
        return address < locked_.size() && locked_[address];
    }
    // Returns false for an address past the memory.
    bool lockByte(std::size_t address);

private:
    Id id_;
    std::vector<std::uint8_t> memory_;
    std::vector<bool> locked_;
};

} // namespace vq::sim
