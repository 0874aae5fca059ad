#pragma once

#include "iso6b/query.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The distinct 18000-6B IDs seen since the query started, in order of first sighting, with
// their read counts. The window's ID list and its ID drop-down mirror these rows one to one
// (row i is item i in both). Rows are found through a hash index on the 8 ID bytes, so entering
// an ID costs the same however many rows the list holds.
namespace vq::iso6b {

// What entering some IDs changed, for the window to mirror.
struct EnterResult {
    std::vector<std::size_t> newRows;     // appended rows in order; their count is already final
    std::vector<std::size_t> updatedRows; // older rows whose count changed, each once
};

class IdList {
public:
    void clear();

    // Counts one sighting per ID, in order: a new ID gets a row with count 1, a known one moves
    // its count on (99999 is followed by 1). The same ID twice counts twice.
    EnterResult enter(std::span<const TagId> ids);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // The accessors throw std::out_of_range for a row at or beyond size().
    std::string idText(std::size_t row) const;
    std::string countText(std::size_t row) const;
    std::uint32_t count(std::size_t row) const;
    std::optional<std::size_t> find(const TagId& id) const;

private:
    struct Row {
        TagId id;
        std::uint32_t count;     // 1 .. 99999
        std::uint64_t lastEnter; // the enter() call that last counted the row
    };
    static std::uint64_t keyOf(const TagId& id);

    std::vector<Row> rows_;
    std::unordered_map<std::uint64_t, std::uint32_t> index_; // ID -> row
    std::uint64_t enterCount_ = 0;
};

} // namespace vq::iso6b
