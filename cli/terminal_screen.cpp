#include "terminal_screen.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vq::cli {

namespace {

// Alternate screen on, cursor hidden; and back.
constexpr const char* kEnter = "\x1b[?1049h\x1b[?25l";
constexpr const char* kLeave = "\x1b[?25h\x1b[?1049l";

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the terminal went away: nothing left to draw on
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::optional<TerminalSize> terminalSize(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return std::nullopt;
    }
    return TerminalSize{size.ws_col, size.ws_row};
}

TerminalScreen::TerminalScreen(int input, int output)
    : input_(input), output_(output), keys_(input) {
    termios mode{};
    if (::isatty(input_) && ::tcgetattr(input_, &mode) == 0) {
        saved_ = mode;
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        ::tcsetattr(input_, TCSAFLUSH, &mode);
    }
    writeAll(output_, kEnter);
    active_ = true;
}

TerminalScreen::~TerminalScreen() {
    restore();
}

void TerminalScreen::restore() {
    if (!active_) {
        return;
    }
    active_ = false;
    writeAll(output_, kLeave);
    if (saved_) {
        ::tcsetattr(input_, TCSAFLUSH, &*saved_);
    }
}

void TerminalScreen::draw(const std::string& text) {
    writeAll(output_, text);
}

std::optional<char> TerminalScreen::key(int timeoutMs) {
    // Once the input has ended, poll() only waits: a closed input must not make this spin.
    pollfd p{keys_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return std::nullopt;
    }
    char c = 0;
    const ssize_t n = (p.revents & POLLIN) ? ::read(keys_, &c, 1) : 0;
    if (n == 1) {
        return c;
    }
    if (n == 0 || errno != EINTR) {
        keys_ = -1;
    }
    return std::nullopt;
}

} // namespace vq::cli
