#pragma once

#include "tests/ui/window_controls.h"
#include "ui/fUHFReaderdemomain.h"

// The window keeps its connection and its operation state private; tests read the state through
// connection() and operation(), and arrange it (a reader address, a close request, an open
// port, ...) through this friend. Controls are reached by their names (window_controls.h).
struct TfrmUHFReaderdemomainTestAccess {
    static vq::ui::OperationState& state(TfrmUHFReaderdemomain& w) { return w; }
    static vq::ports::Connection& connection(TfrmUHFReaderdemomain& w) { return w.connection_; }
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

// ui(w).Button2: a control, action or timer of the window, found by its name.
inline const WindowControls& ui(TfrmUHFReaderdemomain& w) {
    return windowControls(w);
}

inline vq::ui::OperationState& arrange(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::state(w);
}

// Arranged through the connection's own operations, so its change notice runs as in use.
inline vq::ports::Connection& arrangeConnection(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::connection(w);
}
