/*
 * Runs handlers inside a catch-all, so that an exception they throw becomes a text in a message
 * box. Both run methods share the attempt step. They differ in whether a repeated failure opens
 * another box.
 */
#include "widgets/handler_guard.h"

#include "widgets/message_boxes.h"

#include <QCoreApplication>
#include <QWidget>

#include <exception>

namespace vq::widgets {

bool HandlerGuard::attempt(const std::function<void()>& handler, QString& failure) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unexpected error");
    }
    return false;
}

void HandlerGuard::report(const QString& text) {
    ++reports_;
    QString title = owner_ ? owner_->window()->windowTitle() : QString();
    if (title.isEmpty())
        title = QCoreApplication::applicationName();
    MessageBoxes::error(owner_, text, title);
}

bool HandlerGuard::run(const std::function<void()>& handler) {
    QString failure;
    if (attempt(handler, failure))
        return true;
    report(failure);
    return false;
}

bool HandlerGuard::runRepeating(const QString& key, const std::function<void()>& handler) {
    QString failure;
    if (attempt(handler, failure)) {
        lastFailure_.remove(key);
        return true;
    }
    const auto it = lastFailure_.constFind(key);
    // Only the last text per key is kept, so the failures A, A, B, A open three boxes; a success
    // in between clears the key, and the same text is then reported again.
    if (it != lastFailure_.constEnd() && *it == failure)
        return false;
    lastFailure_.insert(key, failure);
    report(failure);
    return false;
}

} // namespace vq::widgets
