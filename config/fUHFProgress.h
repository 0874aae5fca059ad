#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

// The small borderless progress window of parameter writing. It has no code of its own: the
// writer shows it, moves ProgressBar1 (0..120) and hides it again.
class TfrmUHFProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUHFProgress(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Panel1Caption = nullptr; // "Panel1", under the bar
    QProgressBar* ProgressBar1 = nullptr;

    static constexpr int kLeft = 358; // designed screen position
    static constexpr int kTop = 389;
};
