#include "stop_aware_output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vq::cli {

StopAwareOutput::StopAwareOutput(int fd, std::function<bool()> stopping,
                                 std::chrono::milliseconds grace)
    : fd_(fd), stopping_(std::move(stopping)), grace_(grace) {}

bool StopAwareOutput::waitWritable(Clock::time_point until) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (n > 0) {
            return true; // writable, or an error that the write will name
        }
        if (n < 0 && errno != EINTR) {
            return true;
        }
    }
}

std::size_t StopAwareOutput::write(std::string_view text) {
    if (!ok()) {
        return 0;
    }
    std::size_t done = 0;
    std::size_t lineStart = 0; // where the line being written began
    while (done < text.size()) {
        // Whole lines in each write, as many as a pipe takes whole: a reader that stops taking
        // them, or a signal in the middle of the write, leaves no half line in it.
        std::size_t chunk = reads::nextWrite(text.substr(done));
        if (stopping_()) {
            const auto now = Clock::now();
            if (!lastLineStart_) {
                lastLineStart_ = now + grace_;
            }
            // A line that has begun is ended, given as long again; a new one starts only in time.
            const bool atLineStart = done == lineStart;
            const auto until = atLineStart ? *lastLineStart_ : *lastLineStart_ + grace_;
            if (!waitWritable(until)) {
                failure_ = atLineStart
                               ? "the reader of standard output took no more lines within " +
                                     std::to_string(grace_.count()) + " ms of the stop"
                               : "the reader of standard output stopped taking bytes in "
                                 "the middle of a line";
                return lineStart;
            }
            // Once writable, a pipe takes this much without blocking (only a line longer than
            // this is cut).
            chunk = std::min<std::size_t>(chunk, PIPE_BUF);
        }
        const ssize_t n = ::write(fd_, text.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue; // a signal, most likely the stop: the bounds above apply from now
            }
            if (errno == EAGAIN) {
                // Standard output left non-blocking by whoever started the program, and full.
                if (!stopping_()) {
                    pollfd p{fd_, POLLOUT, 0};
                    ::poll(&p, 1, -1);
                }
                continue;
            }
            failure_ = std::strerror(errno);
            return lineStart;
        }
        const std::string_view written = text.substr(done, static_cast<std::size_t>(n));
        if (const auto lastEnd = written.rfind('\n'); lastEnd != std::string_view::npos) {
            lineStart = done + lastEnd + 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace vq::cli
