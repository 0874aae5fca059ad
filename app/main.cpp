// vq-uhf-tool: the reader tool's program entry.
#include "app/app_setup.h"
#include "base/std_descriptors.h"
#include "driver/vq_uhf_ext.h"
#include "reads/tool_read_log.h"
#include "ui/action_list.h"
#include "ui/fUHFReaderdemomain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The window keeps its controls to itself; the pictures find the pages by their names.
struct PageShot {
    const char* page;
    const char* file;
};

const PageShot kPages[] = {
    {"TabSheet_EPCC1G2", "read-tags.png"}, {"TabSheet_CMD", "reader-parameter.png"},
    {"TabSheet_6B", "18000-6b-test.png"},  {"TabSheet1", "tabsheet1.png"},
    {"TabSheet2", "tabsheet2.png"},
};

bool saveShot(TfrmUHFReaderdemomain& window, const QString& path) {
    window.findChild<vq::ui::ActionList*>()->runIdleUpdates();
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
    auto* pages = window.findChild<vq::ui::PageControl*>(QStringLiteral("PageControl1"));
    for (const auto& shot : kPages) {
        auto* page = window.findChild<QWidget*>(QLatin1String(shot.page));
        if (!pages->isTabVisible(pages->indexOf(page)))
            continue;
        pages->setCurrentWidget(page);
        const QString base = QString::fromLatin1(shot.file).chopped(4);
        auto* scroll = page->findChild<QScrollArea*>();
        QScrollBar* bar = scroll ? scroll->verticalScrollBar() : nullptr;
        int n = 1;
        for (int value = 0;; value += bar->pageStep(), ++n) {
            if (bar)
                bar->setValue(value);
            const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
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

} // namespace

int main(int argc, char* argv[]) {
    // Before anything is opened: a port or trace file must never become standard output.
    if (!vq::base::ensureStandardDescriptors())
        return 1;
    QApplication app(argc, argv);
    vq::app::setUpApplication(app);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Velquist UHF USB reader tool"));
    options.addHelpOption();
    const QCommandLineOption allPages(
        QStringLiteral("all-pages"),
        QStringLiteral("Also show the tabs of the pages the layout hides: \"18000-6B Test\", "
                       "\"TabSheet1\" (port and reader settings, tag list) and \"TabSheet2\" "
                       "(tag memory, locks, kill, EPC write, read protection, EAS alarm)."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of each page whose tab shows into <dir> and quit."),
        QStringLiteral("dir"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Append every frame sent to and received from the reader to <file>, with "
                       "time, port and meaning (as VQ_UHF_TRACE=<file>)."),
        QStringLiteral("file"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Append every tag the window reads to <file>, as CSV lines "
                       "time,source,com,tag,value."),
        QStringLiteral("file"));
    options.addOption(allPages);
    options.addOption(screenshot);
    options.addOption(trace);
    options.addOption(log);
    options.process(app);
    std::unique_ptr<vq::reads::ToolReadLog> readLog;
    if (options.isSet(log)) {
        std::string error;
        readLog =
            vq::reads::ToolReadLog::open(options.value(log).toLocal8Bit().toStdString(), error);
        if (!readLog) {
            std::fprintf(stderr, "vq-uhf-tool: --log: %s\n", error.c_str());
            return 2;
        }
        readLog->onFirstError([](const std::string& message) {
            std::fprintf(stderr, "vq-uhf-tool: --log: %s; reads may be missing from the log\n",
                         message.c_str());
        });
    }
    if (options.isSet(trace) &&
        VqUhf_SetTraceFile(options.value(trace).toLocal8Bit().constData()) != 0) {
        std::fprintf(stderr, "vq-uhf-tool: %s\n", VqUhf_LastErrorText());
        return 1;
    }

    // The main window (its creation sets the defaults and creates the hidden progress window),
    // then the message loop.
    TfrmUHFReaderdemomain window;
    window.setReadLog(readLog.get());
    if (options.isSet(allPages))
        window.ShowAllPages();
    window.show();

    if (options.isSet(screenshot)) {
        int status = 0;
        QTimer::singleShot(0, &window, [&] {
            status = savePages(window, options.value(screenshot)) ? 0 : 1;
            QApplication::quit();
        });
        app.exec();
        return status;
    }
    return app.exec();
}
