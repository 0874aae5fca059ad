#include "config/fUHFProgress.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

TfrmUHFProgress::TfrmUHFProgress(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmUHFProgress"));
    setFixedSize(303, 43);
    move(kLeft, kTop);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, 303, 43);

    Panel1Caption = new QLabel(QStringLiteral("Panel1"), Panel1);
    Panel1Caption->setObjectName(QStringLiteral("Panel1Caption"));
    Panel1Caption->setAlignment(Qt::AlignCenter);
    Panel1Caption->setGeometry(Panel1->rect());

    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(14, 11, 275, 22);
    ProgressBar1->setRange(0, 120);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}
