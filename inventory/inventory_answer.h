#pragma once

#include "protocol/messages.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Tag records of one inventory answer. Records lie back to back from the first byte: a length
// byte L, then L bytes of EPC.
namespace vq::inventory {

inline constexpr std::size_t kAnswerBufferSize = proto::kInventoryListSize;

struct TagRecord {
    std::string epcHex;    // upper-case hex of the EPC bytes, without the length byte
    std::string lengthHex; // the length byte, two hex digits
};

// Records of an answer whose result carries them (proto::inventoryResultCarriesRecords), in the
// order received. Only the first totalLength bytes are looked at (never more than the buffer or
// kAnswerBufferSize holds). A record running past that end is
// dropped, and with it every record after it; a tag count of 0 or less yields nothing.
std::vector<TagRecord> parseInventoryAnswer(int result, std::span<const std::uint8_t> buffer,
                                            int totalLength, int tagCount);

} // namespace vq::inventory
