#pragma once

#include <QChar>
#include <QObject>

#include <initializer_list>

class QLineEdit;

namespace vq::widgets {

class HandlerGuard;

// The hexadecimal key filter of the window's hex edits: each key typed into them runs
// Edit_NewComAdrKeyPress, which lets 0-9, A-F and backspace through, turns a-f into capitals and
// swallows everything else. Keys that type no character (arrows, Delete, Home, ...) and Tab pass
// unfiltered; a Ctrl or Meta chord types a control character, which the filter swallows. Text
// pasted through the context menu is not filtered.
class HexKeyFilter : public QObject {
    Q_OBJECT
public:
    HexKeyFilter(HandlerGuard& guard, QObject* parent);

    // Filters the keys of these edits; each is marked with the property "hexKeyFilter".
    void install(std::initializer_list<QLineEdit*> edits);

    // The key-press handler of the filtered edits: Key becomes null when swallowed.
    void Edit_NewComAdrKeyPress(QObject* Sender, QChar& Key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HandlerGuard& guard_;
};

} // namespace vq::widgets
