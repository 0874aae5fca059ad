#include "driver/serial_port.h"

#include "driver/line_speed.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace vq::drv {

namespace {

IoResult fail(IoError error, std::string detail) {
    return IoResult{error, 0, std::move(detail)};
}

IoResult systemFailure(const std::string& what, const std::string& device, int err) {
    return fail(IoError::Failed, what + " " + device + ": " + std::strerror(err));
}

IoResult openFailure(const std::string& device, int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return fail(IoError::Permission,
                    "permission denied opening " + device +
                        ": add your user to the dialout group (sudo usermod -aG dialout $USER) "
                        "and log in again");
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return fail(IoError::Missing, device + " is not present");
    case EBUSY:
        return fail(IoError::Busy, device + " is in use by another process");
    default:
        return systemFailure("cannot open", device, err);
    }
}

int remainingMs(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Round up so that a poll never returns just before the deadline and forces another turn.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 1'000'000 ? 1'000'000 : static_cast<int>(ms);
}

// Waits for the events or the deadline; Lost when the device hung up.
IoResult waitFor(int fd, short events, Clock::time_point deadline, const std::string& device) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return systemFailure("cannot wait on", device, errno);
        }
        if (n == 0) {
            return fail(IoError::Timeout, "no answer on " + device);
        }
        if (p.revents & events) {
            return {};
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            return fail(IoError::Lost, device + " was lost (unplugged or closed by its other end)");
        }
    }
}

// Unix98 pty slaves have the majors 136-143.
bool isPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    const unsigned m = major(st.st_rdev);
    return S_ISCHR(st.st_mode) && m >= 136 && m <= 143;
}

} // namespace

SerialPort::~SerialPort() {
    close();
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), device_(std::move(other.device_)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        device_ = std::move(other.device_);
    }
    return *this;
}

IoResult SerialPort::open(const std::string& device, std::uint32_t bitsPerSecond) {
    close();
    const auto speed = lineSpeedOfRate(bitsPerSecond);
    if (!speed) {
        return fail(IoError::Failed, "unsupported line rate " + std::to_string(bitsPerSecond));
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return openFailure(device, errno);
    }
    auto giveUp = [&](IoResult r) {
        ::close(fd);
        return r;
    };
    if (!::isatty(fd)) {
        return giveUp(fail(IoError::NotSerial, device + " is not a serial device"));
    }
    // flock holds against every other opener, root included, and the kernel drops it with the
    // last descriptor however the holder ends. TIOCEXCL keeps ordinary users from even opening
    // a real line while we hold it; on a pseudo-terminal it belongs to the terminal, which the
    // serving program keeps open, so it would outlive a holder that was killed and lock every
    // ordinary user out until that program ends: there flock alone guards the port.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return giveUp(fail(IoError::Busy, device + " is in use by another process"));
        }
        return giveUp(systemFailure("cannot lock", device, errno));
    }
    if (!isPseudoTerminal(fd)) {
        ::ioctl(fd, TIOCEXCL);
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        return giveUp(systemFailure("cannot read the line settings of", device, errno));
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        return giveUp(systemFailure("cannot set the line settings of", device, errno));
    }
    // USB serial adapters otherwise hold received bytes back for up to 16 ms. Ptys and
    // drivers without the flag refuse it; that costs nothing.
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0 && !(ss.flags & ASYNC_LOW_LATENCY)) {
        ss.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &ss);
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    device_ = device;
    return {};
}

void SerialPort::close() {
    if (fd_ < 0) {
        return;
    }
    // The exclusive flag belongs to the terminal, not to this descriptor: on a pty it would
    // outlive our close while the other side stays open and lock everybody else out.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

IoResult SerialPort::setBaud(std::uint32_t bitsPerSecond) {
    const auto speed = lineSpeedOfRate(bitsPerSecond);
    termios tio{};
    if (!speed || ::tcgetattr(fd_, &tio) != 0) {
        return fail(IoError::Failed, "cannot change the line rate of " + device_);
    }
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        return systemFailure("cannot set the line rate of", device_, errno);
    }
    return {};
}

void SerialPort::discardInput() {
    ::tcflush(fd_, TCIFLUSH);
}

void SerialPort::drainOutput() {
    ::tcdrain(fd_);
}

IoResult SerialPort::writeAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (IoResult w = waitFor(fd_, POLLOUT, deadline, device_); !w) {
                if (w.error == IoError::Timeout) {
                    w.detail = "cannot send to " + device_ + ": the line does not take data";
                }
                return w;
            }
            continue;
        }
        if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) {
            return fail(IoError::Lost,
                        device_ + " was lost (unplugged or closed by its other end)");
        }
        return systemFailure("cannot send to", device_, n < 0 ? errno : EIO);
    }
    return IoResult{IoError::None, done, {}};
}

IoResult SerialPort::readSome(std::span<std::uint8_t> into, Clock::time_point deadline) {
    for (;;) {
        if (IoResult w = waitFor(fd_, POLLIN, deadline, device_); !w) {
            return w;
        }
        const ssize_t n = ::read(fd_, into.data(), into.size());
        if (n > 0) {
            return IoResult{IoError::None, static_cast<std::size_t>(n), {}};
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        // Readable but nothing to read, or EIO: the other end is gone. Polling again would
        // only spin.
        if (n == 0 || errno == EIO || errno == ENXIO || errno == ENODEV) {
            return fail(IoError::Lost,
                        device_ + " was lost (unplugged or closed by its other end)");
        }
        return systemFailure("cannot read from", device_, errno);
    }
}

} // namespace vq::drv
