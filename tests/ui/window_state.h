#pragma once

#include "ui/fUHFReaderdemomain.h"

// The window keeps its connection and operation state private; tests read them through
// connection() and operation() and arrange them (a reader address, a close request, an open
// port, ...) through this friend.
struct WindowStateArrange {
    static vq::ui::OperationState& of(TfrmUHFReaderdemomain& w) { return w; }
    static vq::ports::Connection& connectionOf(TfrmUHFReaderdemomain& w) { return w.connection_; }
};

inline vq::ui::OperationState& arrange(TfrmUHFReaderdemomain& w) {
    return WindowStateArrange::of(w);
}

// Arranged through the connection's own operations, so its change notice runs as in use.
inline vq::ports::Connection& arrangeConnection(TfrmUHFReaderdemomain& w) {
    return WindowStateArrange::connectionOf(w);
}
