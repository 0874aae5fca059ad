#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vq::widgets {

// What a save dialog is asked: its title, its file type filter ("CSV files (*.csv)") and the
// suffix a name typed without one gets.
struct SaveRequest {
    QString title;
    QString filter;
    QString suffix;
};

// Every save dialog of the window goes through here, so tests can answer it without a nested
// event loop. By default a QFileDialog runs with exec().
class SaveDialogs {
public:
    // The chosen file; empty when the operator cancelled.
    using Handler = std::function<QString(QWidget* parent, const SaveRequest& request)>;

    static QString fileName(QWidget* parent, const SaveRequest& request);
    // Replaces the handler; an empty handler restores the real dialog. Returns the previous one.
    static Handler setHandler(Handler handler);
};

// Asks for a file and writes bytes to it whole or not at all (the file is replaced only once
// everything is written); a failure is told in an information box with the file and the reason.
// Returns whether the file was written (false also when the operator cancelled).
bool saveToChosenFile(QWidget* parent, const SaveRequest& request, const QByteArray& bytes);

// Test helper: while alive, answers every save dialog with answer (empty: cancelled) and keeps
// the titles asked.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString answer);
    ~SaveDialogAnswer();
    SaveDialogAnswer(const SaveDialogAnswer&) = delete;
    SaveDialogAnswer& operator=(const SaveDialogAnswer&) = delete;

    const QStringList& titles() const { return titles_; }

private:
    QString answer_;
    QStringList titles_;
    SaveDialogs::Handler previous_;
};

} // namespace vq::widgets
