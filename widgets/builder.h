#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTableView;
class QTreeWidget;
class QWidget;

// Helpers of the page builders: every control is created under its member's name.
namespace vq::widgets::build {

template <typename W> W* make(W*& member, QWidget* parent, const char* name) {
    member = new W(parent);
    member->setObjectName(QString::fromLatin1(name));
    return member;
}

// Creates the control for a member of the window, named after the member.
#define VQ_MAKE(member, parent) ::vq::widgets::build::make(member, parent, #member)

// Items made by the Qt-free libraries, as list items.
QStringList listItems(const std::vector<std::string>& texts);

// Absolute place and size within the parent.
void place(QWidget* widget, int left, int top, int width, int height);
// A label sized to its text at left, top.
void placeLabel(QLabel* label, const QString& text, int left, int top);
// An edit with its start text; maxLength 0 means no limit.
void setupEdit(QLineEdit* edit, const QString& text, int maxLength = 0);
void setReadOnlyLook(QLineEdit* edit); // read-only, silver
// Letters typed, pasted or set from code show in upper case.
void setUpperCase(QLineEdit* edit);
// A combo box: a drop-down list admits no typed text; an editable one inserts nothing typed.
void setupCombo(QComboBox* combo, const QStringList& items, bool editable = false);
// A toggle speed button of a group with all-up allowed.
void setupSpeedButton(QToolButton* button, const QString& caption, int groupIndex);
// A list view in report style: one column per caption, widths in pixels (0 = default).
void setupListView(QTreeWidget* view, const QStringList& captions, const QList<int>& widths);
// The look and behaviour of such a list view for a table view on a model of its own, whose
// columns are set already. A table view lays out only the rows it shows; a tree view lays out
// all of them after every insertion.
void setupReportTable(QTableView* view, const QList<int>& widths);

} // namespace vq::widgets::build
