#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QAction;
class QComboBox;
class QTimer;

namespace vq::ui {

class ActionList;
class CloseUpComboBox;
class HandlerGuard;

// Connects the events of the window's controls to its handlers by the handlers' names, as the
// window definition names them. A handler is a method of the target declared
//     Q_INVOKABLE void Name(QObject* Sender);
// anywhere in the class; events whose handler does not exist (yet) do nothing and are listed by
// unbound(). Every handler runs under the guard.
class EventBinder {
public:
    EventBinder(QObject* target, HandlerGuard& guard, ActionList& actions);

    // Operator clicks only (QAbstractButton::clicked); the sender is the button.
    bool onClick(QAbstractButton* source, const char* handler);
    // A radio button's click, which the program's selection raises too: toggled(true) runs it
    // for the operator and for code, only when the button was not selected before.
    bool onSelect(QAbstractButton* source, const char* handler);
    // A check box's click: every change of its state, by the operator or by code.
    bool onCheckClick(QAbstractButton* source, const char* handler);
    // A combo box's select event: the operator picking an item (also the same one again).
    bool onPick(QComboBox* source, const char* handler);
    // A combo box's change event: the operator picking an item or typing into an editable box.
    bool onChange(QComboBox* source, const char* handler);
    bool onCloseUp(CloseUpComboBox* source, const char* handler);
    // A timer tick; the same failure is reported once, not once per tick.
    bool onTimer(QTimer* source, const char* handler);
    // An action's execute and update handlers; the sender is the action.
    bool onExecute(QAction* action, const char* handler);
    bool onUpdate(QAction* action, const char* handler);
    // Any signal of source; its arguments are not passed on.
    template <typename Source, typename Signal>
    bool onSignal(Source* source, Signal signal, const char* handler) {
        const QMetaMethod method = resolve(handler);
        if (!method.isValid())
            return false;
        QObject::connect(source, signal, target_, [this, method, source] {
            invoke(method, static_cast<QObject*>(source), nullptr);
        });
        return true;
    }

    // Handler names that events refer to but the target does not have.
    QStringList unbound() const { return unbound_; }

private:
    QMetaMethod resolve(const char* handler);
    void invoke(const QMetaMethod& method, QObject* sender, const QString* repeatingKey);

    QObject* target_;
    HandlerGuard& guard_;
    ActionList& actions_;
    QStringList unbound_;
};

} // namespace vq::ui
