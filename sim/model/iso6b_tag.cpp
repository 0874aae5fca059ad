/*
 * Keeps a 6B tag's memory image and its per-byte locks in step: the constructor sizes both alike,
 * and writing consults the locks that lockByte sets.
 */
#include "sim/model/iso6b_tag.h"

#include <algorithm>
#include <stdexcept>

namespace vq::sim {

Iso6bTag::Iso6bTag(const Id& id, std::vector<std::uint8_t> memory)
    : id_(id), memory_(std::move(memory)) {
    if (memory_.empty()) {
        memory_.assign(kIso6bMaxMemory, 0);
        std::copy(id_.begin(), id_.end(), memory_.begin());
    }
    // The size tests come first so that the comparison cannot read past a short image.
    if (memory_.size() < kIso6bIdBytes || memory_.size() > kIso6bMaxMemory ||
        !std::equal(id_.begin(), id_.end(), memory_.begin())) {
        throw std::invalid_argument("18000-6B memory must start with the ID");
    }
    locked_.assign(memory_.size(), false);
    std::fill_n(locked_.begin(), kIso6bIdBytes, true);
}

bool Iso6bTag::lockByte(std::size_t address) {
    if (address >= memory_.size()) {
        return false;
    }
    locked_[address] = true;
    return true;
}

std::size_t Iso6bTag::write(std::size_t start, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    // The size test is needed as well, since byteLocked is false for addresses past the end.
    while (written < bytes.size() && start + written < memory_.size() &&
           !byteLocked(start + written)) {
        memory_[start + written] = bytes[written];
        ++written;
    }
    return written;
}

} // namespace vq::sim
