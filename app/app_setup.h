#pragma once

class QApplication;
class TfrmUHFReaderdemomain;

namespace vq::app {

// Names, icon and look of the application, as the program sets them before its window exists.
// No application display name: the platform would append it to every window title, message
// boxes included ("Information — Velquist UHF USB Tool").
void setUpApplication(QApplication& app);

} // namespace vq::app
