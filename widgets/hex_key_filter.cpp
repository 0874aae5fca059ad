/*
 * Filters the key presses of marked line edits. Each press is turned into one character and handed
 * to Edit_NewComAdrKeyPress under the guard. The result decides what follows: null swallows the
 * key, an unchanged character leaves the event to the edit, and a changed one is inserted instead.
 */
#include "widgets/hex_key_filter.h"

#include "widgets/handler_guard.h"
#include "widgets/toolkit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vq::widgets {

namespace {
constexpr char kFilterProperty[] = "hexKeyFilter";
}

HexKeyFilter::HexKeyFilter(HandlerGuard& guard, QObject* parent) : QObject(parent), guard_(guard) {}

void HexKeyFilter::install(std::initializer_list<QLineEdit*> edits) {
    for (QLineEdit* edit : edits) {
        edit->setProperty(kFilterProperty, true);
        edit->installEventFilter(this);
    }
}

void HexKeyFilter::Edit_NewComAdrKeyPress(QObject*, QChar& Key) {
    Key = hexKeyFilterChar(Key);
}

// Turns key presses into the typed characters the key filter works on.
bool HexKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->property(kFilterProperty).toBool())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false; // focus moves before a character arrives

    QChar typed;
    if (key == Qt::Key_Backspace) {
        typed = QChar(8);
    } else if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        if (key < Qt::Key_A || key > Qt::Key_Z)
            return false;
        // Letters map to the control characters 1 to 26: V is 21 after A, so Ctrl+V becomes 22.
        typed = QChar(char16_t(key - Qt::Key_A + 1));
    } else {
        const QString text = keyEvent->text();
        if (text.isEmpty() || text.at(0).unicode() == 0x7F)
            return false;
        // Text of several UTF-16 units, such as a surrogate pair, does not fit one QChar and is
        // swallowed whole.
        if (text.size() != 1)
            return true;
        typed = text.at(0);
    }

    QChar filtered = typed;
    guard_.run([&] { Edit_NewComAdrKeyPress(watched, filtered); });
    if (filtered.isNull())
        return true;
    if (filtered == typed)
        return false;
    // insert replaces a selection as typing does, and it sends no key event, so the filter is not
    // entered again.
    if (auto* edit = qobject_cast<QLineEdit*>(watched))
        edit->insert(QString(filtered));
    return true;
}

} // namespace vq::widgets
