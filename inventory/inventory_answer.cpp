#include "inventory/inventory_answer.h"

#include "protocol/hex.h"
#include "protocol/messages.h"

namespace vq::inventory {

bool carriesTagRecords(int result) {
    return proto::inventoryResultCarriesRecords(result);
}

std::vector<TagRecord> parseInventoryAnswer(int result, std::span<const std::uint8_t> buffer,
                                            int totalLength, int tagCount) {
    std::vector<TagRecord> records;
    for (const auto epc : proto::inventoryListEpcs(result, buffer, totalLength, tagCount)) {
        const auto length = static_cast<std::uint8_t>(epc.size());
        records.push_back({proto::toHex(epc), proto::hexDigits(length)});
    }
    return records;
}

} // namespace vq::inventory
