#include "scripted_reader.h"

#include "driver/com_registry.h"
#include "sim_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace vq::test {

ScriptedReader::ScriptedReader(Script script) : script_(std::move(script)) {
    registryDir_ = freshRegistryDir();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error(std::string("pty: ") + std::strerror(errno));
    }
    ptyPath_ = ::ptsname(master_);
    keepOpen_ = ::open(ptyPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keepOpen_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pty: ") + std::strerror(errno));
    }
    std::string error;
    const auto com = ports::registerDevice(ptyPath_, 0, &error);
    if (!com) {
        throw std::runtime_error("register: " + error);
    }
    com_ = *com;
    thread_ = std::thread([this] { serve(); });
}

ScriptedReader::~ScriptedReader() {
    ::write(stopPipe_[1], "x", 1);
    thread_.join();
    ports::unregisterDevice(com_);
    hangUp();
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    std::error_code ec;
    std::filesystem::remove_all(registryDir_, ec);
}

void ScriptedReader::hangUp() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (keepOpen_ >= 0) {
        ::close(keepOpen_);
        keepOpen_ = -1;
    }
}

std::vector<proto::Frame> ScriptedReader::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::uint32_t ScriptedReader::clientBitsPerSecond() const {
    termios tio{};
    if (::tcgetattr(keepOpen_, &tio) != 0) {
        return 0;
    }
    switch (::cfgetospeed(&tio)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

std::vector<std::uint8_t> ScriptedReader::reply(const proto::Frame& request, std::uint8_t status,
                                                std::vector<std::uint8_t> data,
                                                std::uint8_t address) {
    return *proto::encodeReply(address, request.seq, request.cmd, status, data);
}

void ScriptedReader::serve() {
    proto::FrameParser parser(proto::Direction::Request);
    for (;;) {
        pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {master_, POLLIN, 0}};
        const nfds_t count = master_ >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents) {
            return;
        }
        if (!(fds[1].revents & POLLIN)) {
            continue;
        }
        std::uint8_t buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            continue;
        }
        bytesReceived_ += static_cast<std::size_t>(n);
        parser.push(std::span(buf, static_cast<std::size_t>(n)));
        while (auto request = parser.next()) {
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(*request);
            }
            const ScriptedAnswer answer = script_(*request);
            for (std::size_t i = 0; i < answer.chunks.size(); ++i) {
                if (i < answer.pauses.size()) {
                    std::this_thread::sleep_for(answer.pauses[i]);
                }
                const auto& chunk = answer.chunks[i];
                std::size_t done = 0;
                while (done < chunk.size()) {
                    const ssize_t w = ::write(master_, chunk.data() + done, chunk.size() - done);
                    if (w > 0) {
                        done += static_cast<std::size_t>(w);
                    } else if (w < 0 && errno == EAGAIN) {
                        pollfd out{master_, POLLOUT, 0};
                        ::poll(&out, 1, 1000);
                    } else {
                        break;
                    }
                }
            }
            if (answer.hangUpAfter) {
                hangUp();
                break;
            }
        }
    }
}

} // namespace vq::test
