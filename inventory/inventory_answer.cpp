#include "inventory/inventory_answer.h"

#include "protocol/hex.h"
#include "protocol/messages.h"

#include <algorithm>

namespace vq::inventory {

bool carriesTagRecords(int result) {
    return proto::inventoryResultCarriesRecords(result);
}

std::vector<TagRecord> parseInventoryAnswer(int result, std::span<const std::uint8_t> buffer,
                                            int totalLength, int tagCount) {
    std::vector<TagRecord> records;
    if (!carriesTagRecords(result) || tagCount <= 0 || totalLength <= 0) {
        return records;
    }
    // The driver's length is trusted only as far as the memory actually handed over.
    const std::size_t end =
        std::min({static_cast<std::size_t>(totalLength), buffer.size(), kAnswerBufferSize});
    std::size_t pos = 0;
    for (int i = 0; i < tagCount; ++i) {
        if (pos >= end) {
            break;
        }
        const std::size_t epcLength = buffer[pos];
        if (end - pos < epcLength + 1) {
            break; // this record and all behind it lie past the end
        }
        records.push_back({proto::toHex(buffer.subspan(pos + 1, epcLength)),
                           proto::toHex(buffer.subspan(pos, 1))});
        pos += epcLength + 1;
    }
    return records;
}

} // namespace vq::inventory
