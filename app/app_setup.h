#pragma once

#include "app/command_line.h"

class QApplication;
class TfrmUHFReaderdemomain;

namespace vq::reads {
class ToolReadLog;
}

namespace vq::app {

// Names, icon and look of the application, as the program sets them before its window exists.
// No application display name: the platform would append it to every window title, message
// boxes included ("Information — Velquist UHF USB Tool").
void setUpApplication(QApplication& app);

// The window as the command line asks for it, before it shows: the tags it reads go to readLog
// (--log; null without it), and with --all-pages every tab shows. The program sets its window up
// here, and so do the tests of these options.
void setUpWindow(TfrmUHFReaderdemomain& window, const ToolOptions& options,
                 reads::ToolReadLog* readLog);

} // namespace vq::app
