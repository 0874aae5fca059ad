#include "inventory/inventory_answer.h"

#include "protocol/hex.h"
#include "protocol/messages.h"

namespace vq::inventory {

std::vector<TagRecord> parseInventoryAnswer(int result, std::span<const std::uint8_t> buffer,
                                            int totalLength, int tagCount) {
    const auto epcs = proto::inventoryListEpcs(result, buffer, totalLength, tagCount);
    std::vector<TagRecord> records;
    records.reserve(epcs.size());
    for (const auto epc : epcs) {
        const auto length = static_cast<std::uint8_t>(epc.size());
        records.push_back({proto::toHex(epc), proto::hexDigits(length)});
    }
    return records;
}

} // namespace vq::inventory
