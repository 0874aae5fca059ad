// vq-uhf-tool: the reader tool's program entry.
#include "app/app_setup.h"
#include "app/command_line.h"
#include "base/printable.h"
#include "base/std_descriptors.h"
#include "base/version.h"
#include "driver/vq_uhf_ext.h"
#include "reads/tool_read_log.h"
#include "ui/fUHFReaderdemomain.h"
#include "ui/page_registry.h"
#include "widgets/action_list.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace {

bool saveShot(TfrmUHFReaderdemomain& window, const QString& path) {
    // The pages are saved inside one timer callback, so the event loop gets no idle turn between
    // them; the update it would run is made by hand before the picture.
    window.findChild<vq::widgets::ActionList*>()->runIdleUpdates();
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "vq-uhf-tool: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("vq-uhf-tool: saved %s\n", qPrintable(path));
    return true;
}

// Saves a picture of the window on each page whose tab shows into dir; a page taller than the
// window (TabSheet2 scrolls) gets one picture per screenful: name.png, name-2.png, ... Each
// page is pictured as the operator sees it: after the idle update has set what is enabled.
bool savePages(TfrmUHFReaderdemomain& window, const QString& dir) {
    QDir().mkpath(dir);
    bool ok = true;
    auto* pages = window.findChild<vq::widgets::PageControl*>(QStringLiteral("PageControl1"));
    for (const vq::ui::PageEntry& entry : vq::ui::windowPages()) {
        auto* page = window.findChild<QWidget*>(QLatin1String(entry.name));
        if (!pages->isTabVisible(pages->indexOf(page)))
            continue;
        pages->setCurrentWidget(page);
        // Drops the last four characters, as many as ".png" has, so that the picture number can go
        // before the extension added below.
        const QString base = vq::ui::pictureFileName(entry).chopped(4);
        auto* scroll = page->findChild<QScrollArea*>();
        QScrollBar* bar = scroll ? scroll->verticalScrollBar() : nullptr;
        int n = 1;
        // With a maximum of 500 and a page step of 300, value runs 0, 300, 600: the bar clamps 600
        // to 500, so the third picture shows the bottom and overlaps the second, and 600 >= 500
        // ends the loop. Without a bar the loop breaks after one picture, before the step would
        // use the null pointer.
        for (int value = 0;; value += bar->pageStep(), ++n) {
            if (bar)
                bar->setValue(value);
            const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
            // saveShot stands left of && so that it still runs after an earlier failure: one
            // unwritable picture makes the result false but does not skip the others.
            ok = saveShot(window, QDir(dir).filePath(name + QStringLiteral(".png"))) && ok;
            if (!bar || value >= bar->maximum())
                break;
        }
        if (bar)
            bar->setValue(0);
    }
    pages->setCurrentIndex(0);
    return ok;
}

int run(int argc, char* argv[]) {
    // Tests whether a status is present, not its value: the 0 after --help ends the program too.
    if (const std::optional<int> status = vq::app::answerBeforeApplication(argc, argv))
        return *status;
    QApplication app(argc, argv);
    vq::app::setUpApplication(app);
    QApplication::setApplicationVersion(QString::fromLatin1(vq::kVersion));

    const std::variant<vq::app::ToolOptions, int> read = vq::app::readToolOptions(app);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const vq::app::ToolOptions& options = std::get<vq::app::ToolOptions>(read);
    // Declared before the window and so destroyed after it, since the window is given only a raw
    // pointer to the log.
    std::unique_ptr<vq::reads::ToolReadLog> readLog;
    if (options.logFile) {
        std::string error;
        readLog = vq::reads::ToolReadLog::open(options.logFile->toLocal8Bit().toStdString(), error);
        if (!readLog) {
            std::fprintf(
                stderr, "vq-uhf-tool: --log: %s\n",
                qPrintable(vq::app::quotingValue(QString::fromStdString(error), *options.logFile)));
            return 2;
        }
        // printable counts characters, which are never more than the bytes, so this limit escapes
        // the message without cutting it.
        readLog->onFirstError([](const std::string& message) {
            std::fprintf(stderr, "vq-uhf-tool: --log: %s; reads may be missing from the log\n",
                         vq::base::printable(message, message.size()).c_str());
        });
    }
    if (options.traceFile &&
        VqUhf_SetTraceFile(options.traceFile->toLocal8Bit().constData()) != 0) {
        std::fprintf(stderr, "vq-uhf-tool: --trace: %s\n",
                     qPrintable(vq::app::quotingValue(QString::fromUtf8(VqUhf_LastErrorText()),
                                                      *options.traceFile)));
        return 2;
    }

    // The main window (its creation sets the defaults and creates the hidden progress window),
    // then the message loop.
    TfrmUHFReaderdemomain window;
    vq::app::setUpWindow(window, options, readLog.get());
    window.show();

    if (options.screenshotDir) {
        int status = 0;
        // The timer fires only once exec() runs, which matters because quit() has no effect before
        // the loop has started. Capturing the locals by reference holds, as exec() returns before
        // they go out of scope.
        QTimer::singleShot(0, &window, [&] {
            status = savePages(window, *options.screenshotDir) ? 0 : 1;
            QApplication::quit();
        });
        app.exec();
        // quit() makes exec() return 0, so the result of saving the pictures is returned instead.
        return status;
    }
    return app.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything is opened: a port or trace file must never become standard output.
    if (!vq::base::ensureStandardDescriptors())
        return 1;
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vq-uhf-tool: %s\n", vq::base::printable(e.what(), 512).c_str());
        return 1;
    }
}
