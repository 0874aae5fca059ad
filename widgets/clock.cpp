/*
 * Formats the current time from a replaceable clock function, or from the system clock while that
 * function is empty.
 */
#include "widgets/clock.h"

namespace vq::widgets {

namespace {
std::function<QTime()>& clockFunction() {
    static std::function<QTime()> clock;
    return clock;
}
} // namespace

QString timeText() {
    const auto& clock = clockFunction();
    const QTime now = clock ? clock() : QTime::currentTime();
    return now.toString(QStringLiteral("HH:mm:ss"));
}

std::function<QTime()> setClock(std::function<QTime()> clock) {
    // The moved-from function has an unspecified state until the next line assigns it.
    auto previous = std::move(clockFunction());
    clockFunction() = std::move(clock);
    return previous;
}

} // namespace vq::widgets
