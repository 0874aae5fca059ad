/*
 * Gets a file name from a replaceable handler or a real dialog and writes bytes there. The handler
 * is one process-wide value, so SaveDialogAnswer redirects every request while it is installed. An
 * empty name counts as cancelled and ends the save without a message.
 */
#include "widgets/save_file.h"

#include "widgets/message_boxes.h"

#include <QFileDialog>
#include <QSaveFile>

#include <utility>

namespace vq::widgets {

namespace {
SaveDialogs::Handler& currentHandler() {
    static SaveDialogs::Handler handler;
    return handler;
}
} // namespace

QString SaveDialogs::fileName(QWidget* parent, const SaveRequest& request) {
    // Calling a copy keeps the running function alive even if it replaces the handler itself.
    if (const Handler handler = currentHandler())
        return handler(parent, request);
    QFileDialog dialog(parent, request.title, QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

SaveDialogs::Handler SaveDialogs::setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

bool saveToChosenFile(QWidget* parent, const SaveRequest& request, const QByteArray& bytes) {
    const QString path = SaveDialogs::fileName(parent, request);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // A short write stops the chain before commit(), so a file already at path keeps its old
    // content.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    const QString reason = file.errorString();
    file.cancelWriting();
    MessageBoxes::information(parent, QStringLiteral("Cannot write %1: %2").arg(path, reason));
    return false;
}

SaveDialogAnswer::SaveDialogAnswer(QString answer) : answer_(std::move(answer)) {
    // The handler captures this, so nested helpers must be destroyed in reverse order of creation.
    previous_ = SaveDialogs::setHandler([this](QWidget*, const SaveRequest& request) {
        titles_ << request.title;
        return answer_;
    });
}

SaveDialogAnswer::~SaveDialogAnswer() {
    SaveDialogs::setHandler(std::move(previous_));
}

} // namespace vq::widgets
