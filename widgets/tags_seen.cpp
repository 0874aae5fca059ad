/*
 * Updates the row total before each signal, so directly connected slots read the new count.
 */
#include "widgets/tags_seen.h"

namespace vq::widgets {

void TagsSeen::clear() {
    count_ = 0;
    emit cleared();
}

void TagsSeen::apply(const TagsSeenUpdate& update) {
    count_ += static_cast<int>(update.newRows.size());
    emit updated(update);
}

} // namespace vq::widgets
