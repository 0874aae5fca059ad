#pragma once

#include "ui/fUHFReaderdemomain.h"

// The window keeps its controls, its connection and its operation state private; tests read
// the state through connection() and operation(), and reach the controls and arrange the state
// (a reader address, a close request, an open port, ...) through this friend.
struct TfrmUHFReaderdemomainTestAccess {
    static vq::ui::MainWindowControls& controls(TfrmUHFReaderdemomain& w) { return w; }
    static const vq::ui::MainWindowControls& controls(const TfrmUHFReaderdemomain& w) { return w; }
    static vq::ui::OperationState& state(TfrmUHFReaderdemomain& w) { return w; }
    static vq::ports::Connection& connection(TfrmUHFReaderdemomain& w) { return w.connection_; }
};

// ui(w).Button2: a control, action or timer of the window.
inline vq::ui::MainWindowControls& ui(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::controls(w);
}
inline const vq::ui::MainWindowControls& ui(const TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::controls(w);
}

inline vq::ui::OperationState& arrange(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::state(w);
}

// Arranged through the connection's own operations, so its change notice runs as in use.
inline vq::ports::Connection& arrangeConnection(TfrmUHFReaderdemomain& w) {
    return TfrmUHFReaderdemomainTestAccess::connection(w);
}
