#pragma once

#include "inventory/inventory_answer.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The distinct tags seen since the inventory started, in order of first sighting. The window's
// tag list and its six EPC lists mirror these rows one to one (row i is item i everywhere).
namespace vq::inventory {

struct TagRow {
    std::string epc;       // hex text, the key
    std::string lengthHex; // length byte as first seen
    std::string count;     // "1" .. "99999"
};

// What one answer changed, for the window to mirror.
struct ApplyResult {
    std::vector<std::size_t> newRows;     // appended rows in order; their count is already final
    std::vector<std::size_t> updatedRows; // older rows whose count changed, each once
    std::optional<std::size_t> lastRow;   // row of the answer's last record; none if no record
};

class TagTable {
public:
    void clear();
    void reserve(std::size_t rows);

    // Cost grows with the number of records, not with the number of rows held.
    ApplyResult apply(std::span<const TagRecord> records);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const TagRow& row(std::size_t index) const { return rows_.at(index); }
    std::optional<std::size_t> find(const std::string& epc) const;

private:
    std::deque<TagRow> rows_; // a deque never moves old rows when it grows
    std::unordered_map<std::string, std::size_t> index_;
    std::deque<unsigned long long> lastApply_; // per row: the apply that last reported it
    unsigned long long applyCount_ = 0;
};

} // namespace vq::inventory
