#include "password.h"

#include "base/printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vq::mqtt {

namespace {

// Closes the file however reading ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The file's bytes, at most one more than the limit, so that a bigger file is seen as one.
PasswordResult readFile(const std::string& path, std::string& bytes) {
    PasswordResult r;
    const std::string named = "the MQTT password file '" + base::printable(path) + "'";
    // Non-blocking, so that a FIFO without a writer cannot hold the program before it is seen.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        r.error = "cannot read " + named + ": " + std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        r.error = "cannot read " + named + ": " + std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = named + " is not a regular file";
        return r;
    }
    if (st.st_size > static_cast<off_t>(kMaxPasswordFileBytes)) {
        r.error = named + " holds " + std::to_string(st.st_size) + " bytes; a password file has " +
                  "at most " + std::to_string(kMaxPasswordFileBytes);
        return r;
    }
    bytes.resize(kMaxPasswordFileBytes + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = "cannot read " + named + ": " + std::strerror(errno);
            return r;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A file that grew after fstat is held to the same bound.
    if (got > kMaxPasswordFileBytes) {
        r.error = named + " holds more than " + std::to_string(kMaxPasswordFileBytes) +
                  " bytes; a password file has at most that";
        return r;
    }
    bytes.resize(got);
    if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0)
        r.warning = "warning: " + named + " is readable by other users (mode " +
                    modeText(st.st_mode) + "); make it readable by its owner only: chmod 600";
    r.ok = true;
    return r;
}

} // namespace

PasswordResult resolvePassword(const std::optional<std::string>& passwordFile,
                               const char* envValue) {
    PasswordResult r;
    if (passwordFile) {
        std::string bytes;
        r = readFile(*passwordFile, bytes);
        if (!r.ok)
            return r;
        std::string line = bytes.substr(0, bytes.find('\n'));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            r.ok = false;
            r.error = "the MQTT password file '" + base::printable(*passwordFile) + "' is empty";
            return r;
        }
        r.password = std::move(line);
        return r;
    }
    r.ok = true;
    if (envValue && *envValue)
        r.password = std::string(envValue);
    return r;
}

} // namespace vq::mqtt
