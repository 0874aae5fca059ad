#pragma once

#include <QApplication>

namespace vq::widgets {

// The hourglass while the driver probes. Every way out restores the cursor, a conversion error
// included; restore() gives it back early, before any message box, which waits on the operator
// rather than on the reader.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void restore() {
        if (active_) {
            active_ = false;
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool active_ = true;
};

} // namespace vq::widgets
