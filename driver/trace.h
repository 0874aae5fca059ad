// Every frame sent and received, appended to a file with a timestamp, the port and the decoded
// command and status, so that a support engineer can see what a reader did. Off unless
// VQ_UHF_TRACE names a file or VqUhf_SetTraceFile is called; when off, a caller pays one load.
#pragma once

#include "protocol/frame.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace vq::drv {

class Trace {
public:
    static Trace& instance();

    bool on() const { return file_.load(std::memory_order_acquire) != nullptr; }
    // Appends to path from now on; an empty path turns the trace off. Returns the reason when
    // the file cannot be opened or is no regular file (the trace is then off). A FIFO, a
    // device or a folder is refused without blocking: a FIFO nobody reads would hold the
    // caller forever, and a device such as /dev/full swallows the trace.
    std::string setFile(const std::string& path);

    // Why the trace asked for is not being written: VQ_UHF_TRACE named a file setFile refused,
    // or a write failed (the trace then stops, so this is said once). Empty otherwise; a new
    // setFile clears it.
    std::string problem();

    void frame(int com, const proto::Frame& frame);
    void note(int com, const std::string& text);

private:
    Trace();
    void line(int com, const std::string& text);

    std::mutex mutex_;
    std::atomic<std::FILE*> file_{nullptr};
    std::string path_;
    std::string problem_;
};

} // namespace vq::drv
