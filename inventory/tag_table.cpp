#include "inventory/tag_table.h"
#include "protocol/hex.h"

#include "inventory/read_rules.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

namespace vq::inventory {
namespace {

std::size_t hashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

std::uint32_t tagOf(std::size_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
}

} // namespace

void TagTable::clear() {
    keys_.clear();
    rows_.clear();
    slots_.clear();
}

void TagTable::reserve(std::size_t rows) {
    rows_.reserve(rows);
    growIndex(2 * rows);
}

std::string_view TagTable::key(const Row& row) const {
    return std::string_view(keys_).substr(row.keyOffset, row.keyLength);
}

TagRow TagTable::row(std::size_t index) const {
    const Row& r = rows_.at(index);
    return {std::string(key(r)), proto::hexDigits((r.keyLength / 2) & 0xFFu),
            std::to_string(r.count)};
}

std::string TagTable::epc(std::size_t index) const {
    return std::string(key(rows_.at(index)));
}

std::string TagTable::countText(std::size_t index) const {
    return std::to_string(rows_.at(index).count);
}

std::size_t TagTable::probe(std::string_view epc, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.row == kEmpty || (slot.hashTag == tag && key(rows_[slot.row]) == epc)) {
            return i;
        }
    }
}

void TagTable::growIndex(std::size_t minSlots) {
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(minSlots, 16));
    if (wanted <= slots_.size()) {
        return;
    }
    slots_.assign(wanted, Slot{0, kEmpty});
    for (std::uint32_t r = 0; r < rows_.size(); ++r) {
        const std::size_t hash = hashOf(key(rows_[r]));
        slots_[probe(key(rows_[r]), hash)] = {tagOf(hash), r};
    }
}

std::optional<std::size_t> TagTable::find(std::string_view epc) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const Slot& slot = slots_[probe(epc, hashOf(epc))];
    if (slot.row == kEmpty) {
        return std::nullopt;
    }
    return slot.row;
}

ApplyResult TagTable::apply(std::span<const proto::InventoryRecord> records) {
    ApplyResult result;
    const std::uint32_t stamp = ++applyCount_;
    for (const proto::InventoryRecord& record : records) {
        const std::string_view epc = record.epcHex;
        if (2 * (rows_.size() + 1) > slots_.size()) {
            growIndex(2 * slots_.size());
        }
        const std::size_t hash = hashOf(epc);
        Slot& slot = slots_[probe(epc, hash)];
        if (slot.row == kEmpty) {
            if (keys_.size() + epc.size() > 0xFFFFFFFFu) {
                throw std::length_error("tag table full");
            }
            slot = {tagOf(hash), static_cast<std::uint32_t>(rows_.size())};
            rows_.push_back({static_cast<std::uint32_t>(keys_.size()),
                             static_cast<std::uint32_t>(epc.size()), 0, stamp});
            keys_.append(epc);
            result.newRows.push_back(slot.row);
        }
        Row& row = rows_[slot.row];
        if (row.lastApply != stamp) {
            row.lastApply = stamp;
            result.updatedRows.push_back(slot.row);
        }
        // The row found by its EPC always shows that EPC, so only the count moves on.
        row.count = nextReadCount(row.count);
        result.lastRow = slot.row;
    }
    return result;
}

} // namespace vq::inventory
