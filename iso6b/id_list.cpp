#include "iso6b/id_list.h"

#include "inventory/read_rules.h"

#include <stdexcept>

namespace vq::iso6b {

std::uint64_t IdList::keyOf(const TagId& id) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : id)
        key = (key << 8) | byte;
    return key;
}

void IdList::clear() {
    rows_.clear();
    index_.clear();
}

EnterResult IdList::enter(std::span<const TagId> ids) {
    EnterResult result;
    const std::uint64_t stamp = ++enterCount_;
    for (const TagId& id : ids) {
        const auto [it, inserted] =
            index_.try_emplace(keyOf(id), static_cast<std::uint32_t>(rows_.size()));
        if (inserted) {
            rows_.push_back({id, 0, stamp});
            result.newRows.push_back(it->second);
        }
        Row& row = rows_[it->second];
        if (row.lastEnter != stamp) {
            row.lastEnter = stamp;
            result.updatedRows.push_back(it->second);
        }
        row.count = vq::inventory::nextReadCount(row.count);
    }
    return result;
}

std::string IdList::idText(std::size_t row) const {
    return vq::iso6b::idText(rows_.at(row).id);
}

std::string IdList::countText(std::size_t row) const {
    return std::to_string(rows_.at(row).count);
}

std::uint32_t IdList::count(std::size_t row) const {
    return rows_.at(row).count;
}

std::optional<std::size_t> IdList::find(const TagId& id) const {
    const auto it = index_.find(keyOf(id));
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

} // namespace vq::iso6b
