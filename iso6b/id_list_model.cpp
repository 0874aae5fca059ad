#include "iso6b/id_list_model.h"

#include <algorithm>

namespace vq::iso6b {

IdListModel::IdListModel(QObject* parent) : QAbstractTableModel(parent) {}

EnterResult IdListModel::enter(std::span<const TagId> ids) {
    EnterResult changes = list_.enter(ids);
    const int before = shownRows_;
    if (!changes.newRows.empty()) {
        beginInsertRows({}, before, static_cast<int>(list_.size()) - 1);
        shownRows_ = static_cast<int>(list_.size());
        endInsertRows();
    }
    // One change from the first moved count to the last: the views redraw only what shows.
    int first = before;
    int last = -1;
    for (const std::size_t row : changes.updatedRows) {
        if (static_cast<int>(row) >= before)
            continue; // a row of this answer, inserted with its count
        first = std::min(first, static_cast<int>(row));
        last = std::max(last, static_cast<int>(row));
    }
    if (last >= 0)
        emit dataChanged(index(first, TimesColumn), index(last, TimesColumn), {Qt::DisplayRole});
    return changes;
}

void IdListModel::clear() {
    beginResetModel();
    list_.clear();
    shownRows_ = 0;
    endResetModel();
}

int IdListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int IdListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant IdListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (index.column()) {
    case NumberColumn: // rows are only ever appended or all cleared: the place is the number
        return QString::number(index.row() + 1);
    case IdColumn:
        return QString::fromStdString(list_.idText(row));
    case TimesColumn:
        return QString::fromStdString(list_.countText(row));
    default:
        return {};
    }
}

QVariant IdListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberColumn:
        return QStringLiteral("No.");
    case IdColumn:
        return QStringLiteral("ID");
    case TimesColumn:
        return QStringLiteral("Times");
    default:
        return {};
    }
}

} // namespace vq::iso6b
