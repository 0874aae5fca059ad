#include "standard_output.h"

#include "reads/line_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

namespace vq::cli {

StandardOutputBuffer::StandardOutputBuffer(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool StandardOutputBuffer::writeOut(std::size_t n) {
    const std::string_view text(buffer_.data(), n);
    std::size_t done = 0;
    while (failure_.empty() && done < text.size()) {
        // Whole lines, each group of them in one write when it fits in PIPE_BUF: a reader of a
        // pipe that stops reading is never left half a line.
        const std::size_t piece = reads::nextWrite(text.substr(done));
        const ssize_t w = ::write(fd_, text.data() + done, piece);
        if (w < 0 && errno == EAGAIN) {
            // Standard output left non-blocking by whoever started the program, and full.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else if (w < 0 && errno != EINTR) {
            failure_ = std::strerror(errno);
        } else if (w > 0) {
            done += static_cast<std::size_t>(w);
        }
    }
    return failure_.empty();
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
    // The buffer is full: out with its whole lines, the start of the last one stays.
    const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    const std::size_t lastEnd = held.rfind('\n');
    const std::size_t out = lastEnd == std::string_view::npos ? held.size() : lastEnd + 1;
    const bool ok = writeOut(out);
    std::memmove(buffer_.data(), buffer_.data() + out, held.size() - out);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    pbump(static_cast<int>(held.size() - out));
    if (!ok) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int StandardOutputBuffer::sync() {
    const bool ok = writeOut(static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok ? 0 : -1;
}

namespace {

StandardOutputBuffer* gBuffer = nullptr;
bool gReported = false;

} // namespace

void takeStandardOutput() {
    // Never destroyed: std::cout may be flushed after main returns.
    static auto* buffer = new StandardOutputBuffer(STDOUT_FILENO);
    gBuffer = buffer;
    std::cout.rdbuf(buffer);
    if (::isatty(STDOUT_FILENO) == 1) {
        std::cout.setf(std::ios::unitbuf);
    }
}

bool reportLostStandardOutput() {
    std::cout.flush();
    if (gBuffer == nullptr || gBuffer->failure().empty()) {
        return false;
    }
    if (!gReported) {
        gReported = true;
        std::cerr << "vq-uhf: standard output: " << gBuffer->failure() << "\n";
    }
    return true;
}

} // namespace vq::cli
