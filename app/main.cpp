// vq-uhf-tool: the reader tool's program entry.
#include "ui/fUHFReaderdemomain.h"
#include "ui/look.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {

struct PageShot {
    QWidget* TfrmUHFReaderdemomain::*page;
    const char* file;
    bool visibleTab;
};

const PageShot kPages[] = {
    {&TfrmUHFReaderdemomain::TabSheet_EPCC1G2, "read-tags.png", true},
    {&TfrmUHFReaderdemomain::TabSheet_CMD, "reader-parameter.png", true},
    {&TfrmUHFReaderdemomain::TabSheet_6B, "hidden-18000-6b.png", false},
    {&TfrmUHFReaderdemomain::TabSheet1, "hidden-tabsheet1.png", false},
    {&TfrmUHFReaderdemomain::TabSheet2, "hidden-tabsheet2.png", false},
};

// Saves a picture of the window on each page into dir; the hidden pages only when asked.
bool savePages(TfrmUHFReaderdemomain& window, const QString& dir, bool hiddenToo) {
    QDir().mkpath(dir);
    bool ok = true;
    for (const auto& shot : kPages) {
        if (!shot.visibleTab && !hiddenToo)
            continue;
        window.PageControl1->setCurrentWidget(window.*(shot.page));
        const QString path = QDir(dir).filePath(QString::fromLatin1(shot.file));
        if (window.grab().save(path)) {
            std::printf("vq-uhf-tool: saved %s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "vq-uhf-tool: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    window.PageControl1->setCurrentIndex(0);
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vq-uhf-tool"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velquist UHF USB Tool"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vq-uhf-tool.png")));
    vq::ui::look::applyToApplication(app);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Velquist UHF USB reader tool"));
    options.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save pictures of the two pages into <dir> and quit."),
        QStringLiteral("dir"));
    const QCommandLineOption hiddenPages(
        QStringLiteral("hidden-pages"),
        QStringLiteral("With --screenshot, also picture the pages whose tabs are hidden."));
    options.addOption(screenshot);
    options.addOption(hiddenPages);
    options.process(app);

    // The main window (its creation sets the defaults and creates the hidden progress window),
    // then the message loop.
    TfrmUHFReaderdemomain window;
    window.show();

    if (options.isSet(screenshot)) {
        int status = 0;
        QTimer::singleShot(0, &window, [&] {
            status =
                savePages(window, options.value(screenshot), options.isSet(hiddenPages)) ? 0 : 1;
            QApplication::quit();
        });
        app.exec();
        return status;
    }
    return app.exec();
}
