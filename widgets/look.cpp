#include "widgets/look.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace vq::widgets::look {

QColor silver() {
    return QColor(0xC0, 0xC0, 0xC0);
}

QFont font(int pixelHeight) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelHeight);
    // A little narrower than the font's own width: captions then fit the widths the pages were
    // laid out for in a narrower bitmap font.
    f.setStretch(96);
    return f;
}

QFont baseFont() {
    return font(11);
}

void applyToApplication(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setFont(baseFont());
    // Application-wide, so that it also reaches widgets styled by the window's style sheet.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, silver());
    palette.setColor(QPalette::Button, silver().lighter(108));
    // Fusion draws disabled text in a grey close to silver, so disabled captions all but vanish
    // on the silver pages; a darker grey keeps them readable and still plainly disabled.
    const QColor disabledText(0x80, 0x80, 0x80);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    app.setPalette(palette);
}

void applyWindowLook(QWidget* window) {
    // Group boxes draw their caption on the frame line, so that controls placed a few pixels
    // below a group box's top edge sit inside the frame rather than on it.
    window->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #8a8a8a; border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 7px; padding: 0px 2px; background-color: palette(window); }"));
}

} // namespace vq::widgets::look
