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
    // the file cannot be opened (the trace is then off).
    std::string setFile(const std::string& path);

    void frame(int com, const proto::Frame& frame);
    void note(int com, const std::string& text);

private:
    Trace();
    void line(int com, const std::string& text);

    std::mutex mutex_;
    std::atomic<std::FILE*> file_{nullptr};
};

} // namespace vq::drv
