/*
 * Keeps the departure time of each departed EPC, fed by events and used by apply to mark or remove
 * tags in a snapshot, both under one mutex.
 */
#include "reads/departed_marks.h"

#include "reads/watch_table.h"

#include <unordered_set>

namespace vq::reads {

void DepartedMarks::events(std::span<const TagEvent> events) {
    std::lock_guard lock(mutex_);
    for (const TagEvent& e : events) {
        if (e.kind == EventKind::Departed) {
            departed_[e.epc] = e.time;
        } else if (e.kind == EventKind::Arrived) {
            departed_.erase(e.epc);
        }
    }
}

void DepartedMarks::apply(Snapshot& s) {
    std::lock_guard lock(mutex_);
    if (departed_.empty()) {
        return;
    }
    std::unordered_set<std::string> shown;
    std::erase_if(s.tags, [&](TagStats& tag) {
        const auto it = departed_.find(tag.epc);
        if (it == departed_.end()) {
            return false;
        }
        // Noted before the age test: a tag taken out of view must keep its mark, or the next
        // snapshot would show it again as present.
        shown.insert(tag.epc);
        if (s.now - it->second >= kDepartedShownFor) {
            return true;
        }
        tag.departed = true;
        return false;
    });
    // A tag the counters forgot needs no mark any more: the marks stay within the table's bound.
    std::erase_if(departed_, [&](const auto& entry) { return !shown.contains(entry.first); });
}

} // namespace vq::reads
