#include "widgets/builder.h"

#include "widgets/look.h"
#include "widgets/toolkit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>

namespace vq::widgets::build {

namespace {

void setColumnWidths(QHeaderView* header, const QList<int>& widths) {
    for (int i = 0; i < widths.size() && i < header->count(); ++i)
        if (widths[i] > 0)
            header->resizeSection(i, widths[i]);
}

// The line edit applies the changed text of an acceptable input, whatever its source.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
}

void placeLabel(QLabel* label, const QString& text, int left, int top) {
    label->setText(text);
    label->adjustSize();
    label->move(left, top);
}

void setupEdit(QLineEdit* edit, const QString& text, int maxLength) {
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setText(text);
}

void setReadOnlyLook(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, look::silver());
    edit->setPalette(palette);
}

void setUpperCase(QLineEdit* edit) {
    edit->setValidator(new UpperCaseValidator(edit));
}

QStringList listItems(const std::vector<std::string>& texts) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        items << QString::fromStdString(text);
    return items;
}

void setupCombo(QComboBox* combo, const QStringList& items, bool editable) {
    combo->setEditable(editable);
    if (editable)
        combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(8);
    combo->addItems(items);
    if (!items.isEmpty() && !editable)
        combo->setCurrentIndex(-1);
}

void setupSpeedButton(QToolButton* button, const QString& caption, int groupIndex) {
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    joinSpeedButtonGroup(button, groupIndex);
}

void setupListView(QTreeWidget* view, const QStringList& captions, const QList<int>& widths) {
    view->setColumnCount(captions.size());
    view->setHeaderLabels(captions);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(false);
    setColumnWidths(view->header(), widths);
    // Grid lines between cells, as the report style shows them.
    view->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; }"));
}

void setupReportTable(QTableView* view, const QList<int>& widths) {
    // What a tree view does by itself: no row captions, whole rows selected one at a time,
    // captions on the left, no word wrap, Tab leaves the list.
    view->verticalHeader()->hide();
    view->setCornerButtonEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    setColumnWidths(header, widths);
    // The grid lines of setupListView's style rather than the table's own.
    view->setShowGrid(false);
    view->setStyleSheet(QStringLiteral(
        "QTableView::item { border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; }"));
    // Every row as high as a tree view with uniform rows makes it: one line of text and its
    // bottom grid line, fixed, so that no row is ever measured.
    QStyleOptionViewItem cell;
    cell.initFrom(view);
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.text = QStringLiteral("0");
    cell.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const int rowHeight =
        view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view).height();
    QHeaderView* rows = view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(rowHeight);
}

} // namespace vq::widgets::build
