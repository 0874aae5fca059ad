#pragma once

#include "protocol/messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The distinct tags seen since the inventory started, in order of first sighting. The window's
// tag list and its six EPC lists mirror these rows one to one (row i is item i everywhere).
namespace vq::inventory {

struct TagRow {
    std::string epc;       // hex text, the key
    std::string lengthHex; // the record's length byte, two hex digits (EPC text length / 2)
    std::string count;     // "1" .. "99999"
};

// What one answer changed, for the window to mirror.
struct ApplyResult {
    std::vector<std::size_t> newRows;     // appended rows in order; their count is already final
    std::vector<std::size_t> updatedRows; // older rows whose count changed, each once
    std::optional<std::size_t> lastRow;   // row of the answer's last record; none if no record
};

// Rows are found through an open-addressing hash index, and the EPC texts sit back to back in
// one buffer, so a lookup touches about two cache lines however many rows the table holds.
class TagTable {
public:
    void clear();
    void reserve(std::size_t rows);

    ApplyResult apply(std::span<const proto::InventoryRecord> records);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // The accessors throw std::out_of_range for an index at or beyond size().
    TagRow row(std::size_t index) const;
    std::string epc(std::size_t index) const;
    std::string countText(std::size_t index) const;
    std::optional<std::size_t> find(std::string_view epc) const;

private:
    struct Row {
        std::uint32_t keyOffset; // into keys_
        std::uint32_t keyLength;
        std::uint32_t count;     // 1 .. 99999
        std::uint32_t lastApply; // the apply that last reported the row
    };
    struct Slot {
        std::uint32_t hashTag; // upper hash bits, to skip most key comparisons
        std::uint32_t row;     // kEmpty for a free slot
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    std::string_view key(const Row& row) const;
    // The slot holding epc, or the free slot where it belongs.
    std::size_t probe(std::string_view epc, std::size_t hash) const;
    void growIndex(std::size_t minSlots);

    std::string keys_; // every EPC text, back to back
    std::vector<Row> rows_;
    std::vector<Slot> slots_; // size is a power of two, at most half full
    std::uint32_t applyCount_ = 0;
};

} // namespace vq::inventory
