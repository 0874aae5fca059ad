// The operator's way through a drop-down list: its popup opened, an entry picked in it with the
// mouse or the keyboard, or the popup closed without a pick. Qt closes the popup before it
// applies the entry picked, so only this way shows what a handler of the closing sees.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

enum class PickBy { Mouse, Keyboard };

// Opens the drop-down of combo and picks entry index in its popup list: a click on the item, or
// the arrow keys to it and Enter. False when the popup did not open or did not close.
[[nodiscard]] inline bool pickInDropDown(QComboBox* combo, int index, PickBy by = PickBy::Mouse) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return false;
    if (by == PickBy::Mouse) {
        // The item's row, in the middle of the list's width (an item can be wider than the list).
        const QRect item = list->visualRect(list->model()->index(index, combo->modelColumn()));
        const QPoint point(list->viewport()->width() / 2, item.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    } else {
        const int from = list->currentIndex().row();
        for (int row = from; row < index; ++row)
            QTest::keyClick(list, Qt::Key_Down);
        for (int row = from; row > index; --row)
            QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
    return !list->isVisible();
}

// Opens the drop-down of combo and closes it again with Escape, picking nothing.
[[nodiscard]] inline bool dismissDropDown(QComboBox* combo) {
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return false;
    QTest::keyClick(list, Qt::Key_Escape);
    return !list->isVisible();
}
