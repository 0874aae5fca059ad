#include "ui/event_binder.h"

#include "ui/action_list.h"
#include "ui/handler_guard.h"
#include "ui/toolkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace vq::ui {

EventBinder::EventBinder(QObject* target, HandlerGuard& guard, ActionList& actions)
    : target_(target), guard_(guard), actions_(actions) {}

QMetaMethod EventBinder::resolve(const char* handler) {
    const QByteArray signature = QByteArray(handler) + "(QObject*)";
    const QMetaObject* meta = target_->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature));
    if (index < 0) {
        if (!unbound_.contains(QLatin1String(handler)))
            unbound_ << QString::fromLatin1(handler);
        return {};
    }
    return meta->method(index);
}

void EventBinder::invoke(const QMetaMethod& method, QObject* sender, const QString* repeatingKey) {
    const auto call = [this, &method, sender] {
        method.invoke(target_, Qt::DirectConnection, Q_ARG(QObject*, sender));
    };
    if (repeatingKey)
        guard_.runRepeating(*repeatingKey, call);
    else
        guard_.run(call);
}

bool EventBinder::onClick(QAbstractButton* source, const char* handler) {
    return onSignal(source, &QAbstractButton::clicked, handler);
}

bool EventBinder::onSelect(QAbstractButton* source, const char* handler) {
    const QMetaMethod method = resolve(handler);
    if (!method.isValid())
        return false;
    QObject::connect(source, &QAbstractButton::toggled, target_, [this, method, source](bool on) {
        if (on)
            invoke(method, source, nullptr);
    });
    return true;
}

bool EventBinder::onCheckClick(QAbstractButton* source, const char* handler) {
    return onSignal(source, &QAbstractButton::toggled, handler);
}

bool EventBinder::onPick(QComboBox* source, const char* handler) {
    return onSignal(source, &QComboBox::activated, handler);
}

bool EventBinder::onChange(QComboBox* source, const char* handler) {
    const QMetaMethod method = resolve(handler);
    if (!method.isValid())
        return false;
    const auto run = [this, method, source] { invoke(method, source, nullptr); };
    QObject::connect(source, &QComboBox::activated, target_, run);
    if (QLineEdit* edit = source->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, target_, run);
    return true;
}

bool EventBinder::onCloseUp(CloseUpComboBox* source, const char* handler) {
    return onSignal(source, &CloseUpComboBox::closeUp, handler);
}

bool EventBinder::onTimer(QTimer* source, const char* handler) {
    const QMetaMethod method = resolve(handler);
    if (!method.isValid())
        return false;
    const QString key = source->objectName();
    QObject::connect(source, &QTimer::timeout, target_,
                     [this, method, source, key] { invoke(method, source, &key); });
    return true;
}

bool EventBinder::onExecute(QAction* action, const char* handler) {
    return onSignal(action, &QAction::triggered, handler);
}

bool EventBinder::onUpdate(QAction* action, const char* handler) {
    const QMetaMethod method = resolve(handler);
    if (!method.isValid())
        return false;
    const QString key = QString::fromLatin1(handler);
    actions_.setUpdate(action, [this, method, action, key] { invoke(method, action, &key); });
    return true;
}

} // namespace vq::ui
