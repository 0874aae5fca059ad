// An ISO 18000-6B tag: an 8-byte ID that is also bytes 0-7 of its memory, up to 224 bytes of
// memory, and a permanent lock per byte. The ID bytes are locked, as tags leave the factory.
#pragma once

#include "protocol/messages.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vq::sim {

using proto::kIso6bIdBytes;
using proto::kIso6bMaxMemory;

class Iso6bTag {
public:
    using Id = proto::Iso6bId;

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
    // Writes the bytes in order from start and stops before the first locked one; the count
    // written. The caller has made sure the bytes lie inside the memory.
    std::size_t write(std::size_t start, std::span<const std::uint8_t> bytes);

private:
    Id id_;
    std::vector<std::uint8_t> memory_;
    std::vector<bool> locked_;
};

} // namespace vq::sim
