#pragma once

#include "ui/fUHFReaderdemomain.h"

// The window keeps its connection state private; tests read it through connection() and
// arrange it (a reader address, a close request, ...) through this friend.
struct WindowStateArrange {
    static vq::ui::ConnectionState& of(TfrmUHFReaderdemomain& w) { return w; }
};

inline vq::ui::ConnectionState& arrange(TfrmUHFReaderdemomain& w) {
    return WindowStateArrange::of(w);
}
