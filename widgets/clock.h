#pragma once

#include <QString>
#include <QTime>

#include <functional>

namespace vq::widgets {

// The local time of status lines, "hh:mm:ss" (24-hour). Tests pin it with setClock.
QString timeText();

// Replaces the clock; an empty function restores the system clock. Returns the previous one.
std::function<QTime()> setClock(std::function<QTime()> clock);

} // namespace vq::widgets
