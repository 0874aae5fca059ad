#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace vq::widgets {

enum class BoxIcon { Information, Error };
enum class BoxButtons { Ok, OkCancel };
enum class BoxAnswer { Ok, Cancel };

struct BoxRequest {
    QString title;
    QString text; // as built, "\r\n" line breaks included
    BoxIcon icon = BoxIcon::Information;
    BoxButtons buttons = BoxButtons::Ok;
};

// Every modal message box of the window goes through here, so tests can answer boxes without
// a nested event loop blocking them. By default a QMessageBox runs with exec().
class MessageBoxes {
public:
    using Handler = std::function<BoxAnswer(QWidget* parent, const BoxRequest& request)>;

    static BoxAnswer show(QWidget* parent, const BoxRequest& request);

    // An information box with an OK button.
    static void information(QWidget* parent, const QString& text,
                            const QString& title = QStringLiteral("Information"));
    // An information box with OK and Cancel; true only for OK (closing the box is Cancel).
    static bool confirm(QWidget* parent, const QString& text,
                        const QString& title = QStringLiteral("Information"));
    // The conversion and exception report of the handler guard.
    static void error(QWidget* parent, const QString& text, const QString& title);

    // Replaces the handler; an empty handler restores the real boxes. Returns the previous one.
    static Handler setHandler(Handler handler);
};

// Test helper: while alive, records every box instead of showing it and answers from a queue
// (OK when the queue is empty). onShow runs inside the box, where a real box would run its
// nested event loop.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void queueAnswer(BoxAnswer answer) { answers_.push_back(answer); }
    const std::vector<BoxRequest>& boxes() const { return boxes_; }
    QStringList texts() const;
    void clear() { boxes_.clear(); }

    std::function<void(const BoxRequest&)> onShow;

private:
    std::vector<BoxRequest> boxes_;
    std::vector<BoxAnswer> answers_;
    MessageBoxes::Handler previous_;
};

} // namespace vq::widgets
