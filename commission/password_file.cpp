#include "commission/password_file.h"

#include "base/printable.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq::commission {

PasswordFile readAccessPasswordFile(const std::string& path) {
    PasswordFile r;
    const std::string name = "the access password file '" + base::printable(path) + "'";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.error = "cannot read " + name + ": " + std::strerror(errno);
        return r;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = name + " is not a regular file";
    } else if (st.st_size > static_cast<off_t>(kMaxPasswordFileBytes)) {
        r.error = name + " is larger than " + std::to_string(kMaxPasswordFileBytes) +
                  " bytes: it should hold one line";
    } else {
        char buffer[kMaxPasswordFileBytes + 1];
        ssize_t n = 0;
        do {
            n = ::read(fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            r.error = "cannot read " + name + ": " + std::strerror(errno);
        } else if (static_cast<std::size_t>(n) > kMaxPasswordFileBytes) {
            r.error = name + " is larger than " + std::to_string(kMaxPasswordFileBytes) +
                      " bytes: it should hold one line";
        } else {
            text.assign(buffer, static_cast<std::size_t>(n));
        }
        ::explicit_bzero(buffer, sizeof buffer);
    }
    ::close(fd);
    if (!r.error.empty()) {
        return r;
    }
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const auto bytes = proto::parseHex(line);
    if (!bytes || bytes->size() != 4) {
        r.error = name + " does not start with a line of 8 hex digits";
    } else if (proto::passwordFromBytes(bytes->data()) == 0) {
        r.error = name + " holds 00000000, which locks nothing: choose another password";
    } else {
        r.password = proto::passwordFromBytes(bytes->data());
    }
    return r;
}

} // namespace vq::commission
