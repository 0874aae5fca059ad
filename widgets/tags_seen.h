#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace vq::widgets {

// One row of the tags seen: the EPC, its length byte and its read count, as texts.
struct TagSeen {
    QString epc;
    QString lengthHex;
    QString count;
};

// What one inventory answer changed.
struct TagsSeenUpdate {
    int firstNewRow = 0;                   // the row number of newRows' first
    QList<TagSeen> newRows;                // tags seen for the first time, appended in this order
    QList<std::pair<int, QString>> counts; // rows listed before whose count moved: row, count
    std::optional<int> lastRow;            // the row of the tag the answer reported last
};

// The tags the "Read Tags" inventory has seen since it last started, row i the i-th tag found:
// what TabSheet1's tag list and TabSheet2's six EPC lists show. The inventory writes it; the
// pages that list tags follow its notices rather than each other's widgets.
class TagsSeen : public QObject {
    Q_OBJECT
public:
    explicit TagsSeen(QObject* parent = nullptr) : QObject(parent) {}

    int count() const { return count_; }

    // The inventory starts afresh: no tag seen.
    void clear();
    void apply(const TagsSeenUpdate& update);

signals:
    void cleared();
    void updated(const vq::widgets::TagsSeenUpdate& update);

private:
    int count_ = 0;
};

} // namespace vq::widgets
