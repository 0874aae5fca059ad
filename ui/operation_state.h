#pragma once

#include "widgets/page.h"

namespace vq::ui {

// The main window's state of the operations in progress: what every driver call reads and
// rewrites (widgets::ReaderCall: the reader address, the last result, the tag's error) and
// whether a close was asked for. Which port is open lives in vq::ports::Connection; each page
// keeps the state of its own operations. The window holds both privately: its handlers write
// them, everyone else reads them through TfrmUHFReaderdemomain::operation() and connection().
struct OperationState : widgets::ReaderCall {
    bool fAppClosing = false; // a close was asked for; a polling tick closes again after it
};

} // namespace vq::ui
