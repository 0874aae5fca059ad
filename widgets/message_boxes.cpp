/*
 * Shows message boxes through one replaceable handler, falling back to a modal QMessageBox while
 * none is set. The information, confirm and error calls each build a request and pass it to show,
 * so a handler sees all of them. MessageBoxRecorder installs such a handler for its lifetime,
 * noting requests and giving prepared answers.
 */
#include "widgets/message_boxes.h"

#include <QMessageBox>
#include <QStringList>

namespace vq::widgets {

namespace {

MessageBoxes::Handler& currentHandler() {
    static MessageBoxes::Handler handler;
    return handler;
}

BoxAnswer showRealBox(QWidget* parent, const BoxRequest& request) {
    QMessageBox box(request.icon == BoxIcon::Error ? QMessageBox::Critical
                                                   : QMessageBox::Information,
                    request.title, QString(request.text).replace(QLatin1String("\r\n"), "\n"),
                    request.buttons == BoxButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                            : QMessageBox::Ok,
                    parent);
    // Without this, Qt guesses the format, and a message containing markup would be rendered
    // instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    if (request.buttons == BoxButtons::OkCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

} // namespace

BoxAnswer MessageBoxes::show(QWidget* parent, const BoxRequest& request) {
    // The handler is copied, so a call to setHandler while it runs does not destroy the function
    // being executed.
    if (const Handler handler = currentHandler())
        return handler(parent, request);
    return showRealBox(parent, request);
}

void MessageBoxes::information(QWidget* parent, const QString& text, const QString& title) {
    show(parent, BoxRequest{title, text, BoxIcon::Information, BoxButtons::Ok});
}

bool MessageBoxes::confirm(QWidget* parent, const QString& text, const QString& title) {
    return show(parent, BoxRequest{title, text, BoxIcon::Information, BoxButtons::OkCancel}) ==
           BoxAnswer::Ok;
}

void MessageBoxes::error(QWidget* parent, const QString& text, const QString& title) {
    show(parent, BoxRequest{title, text, BoxIcon::Error, BoxButtons::Ok});
}

MessageBoxes::Handler MessageBoxes::setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

MessageBoxRecorder::MessageBoxRecorder() {
    // The lambda holds this, so the recorder must stay at its address; nested recorders must end
    // in reverse order for each to restore the right handler.
    previous_ = MessageBoxes::setHandler([this](QWidget*, const BoxRequest& request) {
        boxes_.push_back(request);
        BoxAnswer answer = BoxAnswer::Ok;
        // Answers are used up in order, then Ok is the default: with only Cancel prepared, the
        // first box gets Cancel and the second Ok.
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.erase(answers_.begin());
        }
        // The request is recorded and its answer taken before the callback, so a box opened from
        // within it gets the next answer.
        if (onShow)
            onShow(request);
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    MessageBoxes::setHandler(std::move(previous_));
}

QStringList MessageBoxRecorder::texts() const {
    QStringList list;
    for (const auto& box : boxes_)
        list << box.text;
    return list;
}

} // namespace vq::widgets
