#pragma once

#include "iso6b/id_list.h"

#include <QAbstractTableModel>

#include <span>

// The rows of the 18000-6B ID list as the page's list view shows them: "No.", "ID" and "Times".
// The view asks only for the rows it draws, so a tick that enters IDs costs the same however
// many rows the list already holds: the new rows arrive in one insertion, and the counts that
// moved in one change.
namespace vq::iso6b {

class IdListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, IdColumn, TimesColumn, ColumnCount };

    explicit IdListModel(QObject* parent = nullptr);

    // Counts the IDs of one answer (IdList::enter) and tells the views what changed.
    EnterResult enter(std::span<const TagId> ids);
    void clear();
    const IdList& list() const { return list_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    IdList list_;
    // The rows the views know of: the list grows first, the views learn of it in one insertion.
    int shownRows_ = 0;
};

} // namespace vq::iso6b
