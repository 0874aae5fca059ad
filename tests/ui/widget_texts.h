// The texts that list-like controls show, for comparing them in window tests.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTreeWidget>

inline QStringList column(const QTreeWidget* list, int c) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}

// A view on a model of its own: the shown texts of column c, row by row.
inline QStringList column(const QAbstractItemView* view, int c) {
    const QAbstractItemModel* model = view->model();
    QStringList texts;
    for (int i = 0; i < model->rowCount(); ++i)
        texts << model->index(i, c).data().toString();
    return texts;
}

inline QStringList items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

inline QStringList memoLines(const QPlainTextEdit* memo) {
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
