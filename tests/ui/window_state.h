#pragma once

#include "ports/port_controls.h"
#include "ui/fUHFReaderdemomain.h"
#include "widgets/action_list.h"
#include "widgets/toolkit.h"

// The widget classes the window's controls are made of, so that a test can use any control it
// reaches without listing them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

// The window keeps its connection, its operation state and its own controls private; tests read
// the state through connection() and operation(), and arrange it (a reader address, a close
// request, an open port, ...) through this friend. A page's controls are reached through the page
// (page<P>(w).controls(), with the page's header), so a test depends on the pages it tests only.
struct TfrmUHFReaderdemomainTestAccess {
    static vq::ui::OperationState& state(TfrmUHFReaderdemomain& w) { return w; }
    static vq::ports::Connection& connection(TfrmUHFReaderdemomain& w) { return w.connection_; }
    static const vq::ui::MainWindowControls& controls(TfrmUHFReaderdemomain& w) { return w; }
    static const vq::ports::PortControls& portControls(TfrmUHFReaderdemomain& w) {
        return w.portControls_;
    }
};

// The page of class P (include its header): page<vq::config::ReaderParameterPage>(w).
template <class P> P& page(TfrmUHFReaderdemomain& w) {
    P* found = w.findChild<P*>();
    if (!found)
        qFatal("the window has no %s", P::staticMetaObject.className());
    return *found;
}

template <class P> const P& page(const TfrmUHFReaderdemomain& w) {
    return page<P>(const_cast<TfrmUHFReaderdemomain&>(w));
}

// The shell's own controls: the page control, the status bar and its panels, the action list.
inline const vq::ui::MainWindowControls& shell(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::controls(w);
}

// The port controls on "Read Tags" (GroupBox_COM and what it holds).
inline const vq::ports::PortControls& portControls(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::portControls(w);
}

// An action of the window by its name, whichever page owns it.
inline QAction* action(TfrmUHFReaderdemomain& w, const char* name) {
    return shell(w).ActionList1->named(name);
}

// A control, page or window of the window by its object name (a top-level window of its own, as
// the progress window, is found among the application's windows).
template <class T> T* named(TfrmUHFReaderdemomain& w, const char* name) {
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

inline vq::ui::OperationState& arrange(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::state(w);
}

// Arranged through the connection's own operations, so its change notice runs as in use.
inline vq::ports::Connection& arrangeConnection(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::connection(w);
}
