#include "inventory/inventory_answer.h"

#include <algorithm>

namespace vq::inventory {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, std::uint8_t byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

} // namespace

bool carriesTagRecords(int result) {
    return (result >= 0x01 && result <= 0x04) || result == 0xFB;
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
        TagRecord record;
        appendHex(record.lengthHex, buffer[pos]);
        record.epcHex.reserve(epcLength * 2);
        for (std::size_t k = 1; k <= epcLength; ++k) {
            appendHex(record.epcHex, buffer[pos + k]);
        }
        records.push_back(std::move(record));
        pos += epcLength + 1;
    }
    return records;
}

} // namespace vq::inventory
