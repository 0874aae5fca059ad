#include "ui/builder.h"

#include "ui/look.h"
#include "ui/toolkit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>

namespace vq::ui::build {

namespace {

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
    for (int i = 0; i < widths.size() && i < captions.size(); ++i)
        if (widths[i] > 0)
            view->setColumnWidth(i, widths[i]);
    // Grid lines between cells, as the report style shows them.
    view->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d4d4d4; border-bottom: 1px solid #d4d4d4; }"));
}

} // namespace vq::ui::build
