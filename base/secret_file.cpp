#include "base/secret_file.h"

#include "base/printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vq::base {

namespace {

// Closes the file however reading ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string tooBig(const std::string& named) {
    return named + " holds more than " + std::to_string(kMaxSecretFileBytes) +
           " bytes; it should hold one line";
}

} // namespace

SecretLine readSecretLine(const std::string& path, const std::string& named) {
    SecretLine r;
    const std::string name = named + " " + quoted(path);
    // Non-blocking, so that a FIFO without a writer cannot hold the program before it is seen.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        r.error = "cannot read " + name + ": " + std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = name + " is not a regular file";
        return r;
    }
    if (st.st_size > static_cast<off_t>(kMaxSecretFileBytes)) {
        r.error = tooBig(name);
        return r;
    }
    // One byte more than the limit, so that a file that grew after fstat is seen as too big.
    char buffer[kMaxSecretFileBytes + 1];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(file.fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            r.error = "cannot read " + name + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // A NUL is no part of a line of text: such a file is no password file (a binary file, or
    // /proc/self/environ, whose first "line" would be every variable of the environment).
    if (r.error.empty() && std::memchr(buffer, '\0', got) != nullptr) {
        r.error = name + " holds a NUL byte: it is no text file of one line";
    }
    if (r.error.empty() && got > kMaxSecretFileBytes) {
        r.error = tooBig(name);
    }
    if (r.error.empty()) {
        std::string line(buffer, got);
        line.resize(line.find('\n') == std::string::npos ? line.size() : line.find('\n'));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        r.line = std::move(line);
        if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
            r.warning = "warning: " + name + " is readable by other users (mode " +
                        modeText(st.st_mode) + "); make it readable by its owner only: chmod 600";
        }
    }
    ::explicit_bzero(buffer, sizeof buffer);
    return r;
}

} // namespace vq::base
