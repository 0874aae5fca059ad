#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace vq::widgets {

// The boundary between the event loop and a handler. A handler that throws (a conversion of an
// operator's text that fails, vq::ConvertError, or any other std::exception) ends there: the
// report box shows the exception's text and the window goes on working. Exceptions never cross
// Qt's signal machinery.
class HandlerGuard {
public:
    explicit HandlerGuard(QWidget* owner) : owner_(owner) {}

    // Runs handler; reports every failure. Returns false when it failed.
    bool run(const std::function<void()>& handler);

    // For handlers that repeat on their own (timer ticks, idle updates): a failure with the same
    // text under the same key is reported once, until a run under that key succeeds. The text is
    // noted before the box opens, so repeats inside the box's nested loop (idle updates) stay
    // quiet as well.
    bool runRepeating(const QString& key, const std::function<void()>& handler);

    // Number of reports shown so far.
    int reportCount() const { return reports_; }

private:
    bool attempt(const std::function<void()>& handler, QString& failure);
    void report(const QString& text);

    QWidget* owner_;
    QHash<QString, QString> lastFailure_;
    int reports_ = 0;
};

} // namespace vq::widgets
