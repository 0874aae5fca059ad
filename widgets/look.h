#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

// The look the fixed-pixel pages are laid out for: Liberation Sans at 11 pixels (8 points at
// 96 dpi, metric-compatible with the font the layout was measured in), the Fusion style, and the
// window's silver background.
namespace vq::widgets::look {

QColor silver();
QFont baseFont();            // Liberation Sans, 11 px
QFont font(int pixelHeight); // Liberation Sans at another height

// Style, font and the silver background for the whole application; call once after creating it.
void applyToApplication(QApplication& app);
// Group-box frames of a window.
void applyWindowLook(QWidget* window);

} // namespace vq::widgets::look
