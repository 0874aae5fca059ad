#pragma once

#include "widgets/action_list.h"
#include "widgets/handler_guard.h"
#include "widgets/toolkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace vq::widgets {

// Connects the events of the window's controls to its handlers. A handler is a member function
//     void Name(QObject* Sender);
// of the target, named by its member pointer, so a misspelt or missing handler does not compile.
// Every handler runs under the guard; a failing tick or idle update is reported once.
//
// An event whose handler is not written yet is named with pending(): it does nothing, and
// unbound() lists it, so a test can hold that list to exactly the handlers still to come.
template <class Target> class EventBinder {
public:
    using Handler = void (Target::*)(QObject* Sender);

    EventBinder(Target* target, HandlerGuard& guard, ActionList& actions)
        : target_(target), guard_(guard), actions_(actions) {}

    // Operator clicks only (QAbstractButton::clicked); the sender is the button.
    void onClick(QAbstractButton* source, Handler handler) {
        onSignal(source, &QAbstractButton::clicked, handler);
    }
    // A radio button's click, which the program's selection raises too: toggled(true) runs it
    // for the operator and for code, only when the button was not selected before.
    void onSelect(QAbstractButton* source, Handler handler) {
        QObject::connect(source, &QAbstractButton::toggled, target_,
                         [this, handler, source](bool on) {
                             if (on)
                                 run(handler, source);
                         });
    }
    // A check box's click: every change of its state, by the operator or by code.
    void onCheckClick(QAbstractButton* source, Handler handler) {
        onSignal(source, &QAbstractButton::toggled, handler);
    }
    // A combo box's select event: the operator picking an item (also the same one again).
    void onPick(QComboBox* source, Handler handler) {
        onSignal(source, &QComboBox::activated, handler);
    }
    // A combo box's change event: the operator picking an item or typing into an editable box.
    void onChange(QComboBox* source, Handler handler) {
        onSignal(source, &QComboBox::activated, handler);
        if (QLineEdit* edit = source->lineEdit())
            QObject::connect(edit, &QLineEdit::textEdited, target_,
                             [this, handler, source] { run(handler, source); });
    }
    void onCloseUp(CloseUpComboBox* source, Handler handler) {
        onSignal(source, &CloseUpComboBox::closeUp, handler);
    }
    // A timer tick; the same failure is reported once, not once per tick.
    void onTimer(QTimer* source, Handler handler) {
        const QString key = source->objectName();
        QObject::connect(source, &QTimer::timeout, target_, [this, handler, source, key] {
            guard_.runRepeating(key, [&] { (target_->*handler)(source); });
        });
    }
    // An action's execute and update handlers; the sender is the action.
    void onExecute(QAction* action, Handler handler) {
        onSignal(action, &QAction::triggered, handler);
    }
    void onUpdate(QAction* action, Handler handler) {
        const QString key = action->objectName() + QStringLiteral("Update");
        actions_.setUpdate(action, [this, handler, action, key] {
            guard_.runRepeating(key, [&] { (target_->*handler)(action); });
        });
    }
    // Any signal of source; its arguments are not passed on.
    template <typename Source, typename Signal>
    void onSignal(Source* source, Signal signal, Handler handler) {
        QObject::connect(source, signal, target_,
                         [this, handler, source] { run(handler, static_cast<QObject*>(source)); });
    }

    // An event whose handler is still to be written: nothing is connected.
    void pending(const char* handlerName) {
        const QString name = QString::fromLatin1(handlerName);
        if (!unbound_.contains(name))
            unbound_ << name;
    }
    QStringList unbound() const { return unbound_; }

private:
    void run(Handler handler, QObject* sender) {
        guard_.run([&] { (target_->*handler)(sender); });
    }

    Target* target_;
    HandlerGuard& guard_;
    ActionList& actions_;
    QStringList unbound_;
};

} // namespace vq::widgets
