#include "inventory/tag_table.h"

#include "inventory/read_rules.h"

namespace vq::inventory {

void TagTable::clear() {
    rows_.clear();
    index_.clear();
    lastApply_.clear();
}

void TagTable::reserve(std::size_t rows) {
    index_.reserve(rows);
}

std::optional<std::size_t> TagTable::find(const std::string& epc) const {
    const auto it = index_.find(epc);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

ApplyResult TagTable::apply(std::span<const TagRecord> records) {
    ApplyResult result;
    const unsigned long long stamp = ++applyCount_;
    for (const TagRecord& record : records) {
        auto [it, inserted] = index_.try_emplace(record.epcHex, rows_.size());
        const std::size_t rowIndex = it->second;
        if (inserted) {
            rows_.push_back({record.epcHex, record.lengthHex, std::string{}});
            lastApply_.push_back(stamp);
            result.newRows.push_back(rowIndex);
        } else if (lastApply_[rowIndex] != stamp) {
            lastApply_[rowIndex] = stamp;
            result.updatedRows.push_back(rowIndex);
        }
        TagRow& row = rows_[rowIndex];
        row.count = countAfterSighting(row.epc, row.count, record.epcHex);
        result.lastRow = rowIndex;
    }
    return result;
}

} // namespace vq::inventory
