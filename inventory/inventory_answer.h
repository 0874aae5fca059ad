#pragma once

#include "protocol/messages.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The answer buffer the Read Tags page hands to Inventory_G2. Its records are the protocol's
// (proto::inventoryRecords).
namespace vq::inventory {

inline constexpr std::size_t kAnswerBufferSize = proto::kInventoryListSize;

// The names the Read Tags handler still calls the protocol's records by; they go once the page
// names proto::InventoryRecord and proto::inventoryRecords itself.
using TagRecord = proto::InventoryRecord;
inline std::vector<TagRecord> parseInventoryAnswer(int result, std::span<const std::uint8_t> buffer,
                                                   int totalLength, int tagCount) {
    return proto::inventoryRecords(result, buffer, totalLength, tagCount);
}

} // namespace vq::inventory
