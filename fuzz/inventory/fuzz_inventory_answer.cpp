// Feeds arbitrary answers to the inventory parser and the tag table. The first 9 input bytes
// choose the result code, total length and tag count the driver would report; the rest is the
// answer buffer. Records must never be read from beyond the reported length or the buffer, and
// what comes out must be consistent with what went in.
#include "inventory/tag_table.h"
#include "protocol/messages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    const int result = data[0];
    std::int32_t totalLength = 0;
    std::int32_t tagCount = 0;
    std::memcpy(&totalLength, data + 1, 4);
    std::memcpy(&tagCount, data + 5, 4);
    const std::span<const std::uint8_t> buffer(data + 9, size - 9);

    const auto records = vq::proto::inventoryRecords(result, buffer, totalLength, tagCount);
    std::size_t consumed = 0;
    for (const auto& r : records) {
        if (r.lengthHex.size() != 2 || r.epcHex.size() % 2 != 0) {
            std::abort();
        }
        consumed += 1 + r.epcHex.size() / 2;
    }
    if (consumed > buffer.size() || (totalLength >= 0 && consumed > std::size_t(totalLength)) ||
        (tagCount >= 0 && records.size() > std::size_t(tagCount))) {
        std::abort();
    }

    vq::inventory::TagTable table;
    const auto changes = table.apply(records);
    if (table.size() != changes.newRows.size() || table.size() > records.size()) {
        std::abort();
    }
    for (const auto& r : records) {
        if (!table.find(r.epcHex)) {
            std::abort();
        }
    }
    return 0;
}
