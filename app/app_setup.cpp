/*
 * Gives the application its name, icon and look through Qt's static setters, then hands the main
 * window its read log and shows the extra tabs when asked.
 */
#include "app/app_setup.h"

#include "ui/fUHFReaderdemomain.h"
#include "widgets/look.h"

#include <QApplication>
#include <QIcon>

namespace vq::app {

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("vq-uhf-tool"));
    // Ties the windows to the installed vq-uhf-tool.desktop (Wayland app id, taskbar icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("vq-uhf-tool"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vq-uhf-tool.png")));
    vq::widgets::look::applyToApplication(app);
}

void setUpWindow(TfrmUHFReaderdemomain& window, const ToolOptions& options,
                 reads::ToolReadLog* readLog) {
    // Only a plain pointer passes here; ownership of the log stays with the caller.
    window.setReadLog(readLog);
    if (options.allPages)
        window.ShowAllPages();
}

} // namespace vq::app
