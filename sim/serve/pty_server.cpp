/*
 * Turns the bytes a client writes to the pty slave into requests for the simulated reader and
 * sends its answers back on a schedule. open must succeed before run, whose loop calls
 * readRequests and then writeDue with one shared timestamp. Between them lies queue_, keyed by due
 * time: answer fills it, writeDue moves one entry at a time into writing_, and nextDeadline turns
 * its front into the poll timeout. A baud change travels through the queue with its answer, so
 * servingBaud_ can lag behind the reader's own setting.
 */
#include "sim/serve/pty_server.h"

#include "driver/line_speed.h"
#include "protocol/codes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace vq::sim {

namespace {

constexpr auto kPartialRequestTimeout = std::chrono::milliseconds(100);

std::chrono::microseconds byteTime(std::uint32_t bitsPerSecond) {
    return std::chrono::microseconds(proto::byteTimeUs(bitsPerSecond));
}

// Takes the reason from errno, so a caller with no failed system call behind it sets errno first.
// The constant false lets callers report and return in one statement; a null error is allowed.
bool fail(std::string* error, const std::string& what) {
    if (error) {
        *error = what + ": " + std::strerror(errno);
    }
    return false;
}

} // namespace

// The reader is held by reference and must outlive the server. After this copy servingBaud_
// changes only in writeDue.
PtyServer::PtyServer(Reader& reader, const ServeOptions& options)
    : reader_(reader), options_(options),
      faults_(options.faultRate, options.seed, options.targetedFaults),
      servingBaud_(reader.params().baudCode) {}

PtyServer::~PtyServer() {
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

// A failure midway leaves the descriptors opened so far to the destructor.
bool PtyServer::open(std::string* error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        return fail(error, "posix_openpt");
    }
    // readRequests reads until EAGAIN and writeDue writes until the pty is full; on a blocking
    // master either would stall the whole loop.
    if (::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
        return fail(error, "fcntl on the pty master");
    }
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        return fail(error, "grantpt/unlockpt");
    }
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        return fail(error, "ptsname");
    }
    slavePath_ = name;
    // Holding the slave open ourselves keeps the master from seeing a hang-up (EIO) between
    // clients, and keeps the line settings from one client to the next.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        return fail(error, "open " + slavePath_);
    }
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) {
        return fail(error, "tcgetattr " + slavePath_);
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    const auto speed = drv::lineSpeedOfCode(servingBaud_);
    if (!speed) {
        // No system call failed here, so errno is set by hand for fail to describe.
        errno = EINVAL;
        return fail(error, "baud code " + std::to_string(servingBaud_));
    }
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
        return fail(error, "tcsetattr " + slavePath_);
    }
    return true;
}

bool PtyServer::lineAtServingSpeed() const {
    // The master sees the settings the client made on the slave.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0) {
        return false;
    }
    const auto speed = drv::lineSpeedOfCode(servingBaud_);
    if (!speed) {
        return false;
    }
    const speed_t want = *speed;
    const speed_t in = ::cfgetispeed(&tio);
    // In termios an input speed of B0 means the same as the output speed, so it counts as a match.
    return ::cfgetospeed(&tio) == want && (in == want || in == B0);
}

bool PtyServer::readRequests(Clock::time_point now, std::string* error) {
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            return fail(error, "read from the pty");
        }
        if (n == 0) {
            break;
        }
        // Checked only when new bytes arrive, so no timer is needed. With half a request pending,
        // bytes 99 ms later complete it; at 100 ms the half is discarded and they start a new one.
        // Later chunks of the same call share now and never trigger this.
        if (parser_.pending() > 0 && now - lastByte_ >= kPartialRequestTimeout) {
            parser_.reset();
        }
        lastByte_ = now;
        parser_.push({buffer, static_cast<std::size_t>(n)});
    }
    // A request sent at the wrong speed is parsed and dropped without reaching the reader.
    // servingBaud_ cannot change inside this loop, so a request read together with a SetBaud is
    // still judged by the old speed.
    while (auto request = parser_.next()) {
        if (lineAtServingSpeed()) {
            answer(*request, now);
        }
    }
    return true;
}

void PtyServer::answer(const proto::Frame& request, Clock::time_point now) {
    // A reader at a code that names no rate has no line to answer on.
    const auto rate = proto::baudRateOfCode(servingBaud_);
    if (!rate) {
        return;
    }
    if (options_.beforeRequest) {
        options_.beforeRequest(now);
    }
    const std::vector<proto::Frame> frames = reader_.handle(request);
    if (frames.empty()) {
        return;
    }
    // Must come before this answer is scheduled: it clears the queue, which would take Connect's
    // own frames too, and it resets lineFree_, which the due time below starts from.
    if (request.cmd == static_cast<std::uint8_t>(proto::Cmd::Connect)) {
        dropUnsentAnswers(now);
    }
    std::optional<std::uint8_t> baudAfter;
    // The reader already holds the new code, but rate was taken before handle ran, so this answer
    // is still timed at the old speed.
    if (request.cmd == static_cast<std::uint8_t>(proto::Cmd::SetBaud) &&
        frames.back().status == proto::status::Ok) {
        baudAfter = reader_.params().baudCode;
    }
    std::vector<std::vector<std::uint8_t>> encoded;
    encoded.reserve(frames.size());
    for (const auto& frame : frames) {
        if (auto bytes = proto::encode(frame)) {
            encoded.push_back(std::move(*bytes));
        }
    }
    const FaultDecision fault = faults_.apply(encoded, request.cmd);

    // The answer follows the request on the line, then each frame takes its own bytes' time.
    Clock::time_point due = now;
    const auto perByte = byteTime(*rate);
    if (options_.lineRate) {
        const std::size_t requestBytes = proto::kRequestOverhead + request.data.size();
        // Example with 100 µs per byte, a free line, a 5-byte request and 10 ms of air time: due
        // is now + 10.5 ms, and a 20-byte first frame is queued for now + 12.5 ms, when its last
        // byte would have arrived.
        due = std::max(now, lineFree_) + perByte * requestBytes +
              std::chrono::milliseconds(reader_.lastAirTimeMs());
    }
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (options_.lineRate) {
            due += perByte * encoded[i].size();
        }
        const bool last = i + 1 == encoded.size();
        // The delay is added to the key only, so due itself stays undelayed. The switch rides on
        // the last frame, because earlier ones still belong to the old speed.
        queue_.emplace(due + fault.delay,
                       Outgoing{std::move(encoded[i]), last ? baudAfter : std::nullopt});
    }
    if (encoded.empty() && baudAfter) {
        // The answer was lost on the line, but the reader switched all the same.
        queue_.emplace(due, Outgoing{{}, baudAfter});
    }
    // A delayed answer stands apart: later answers do not wait behind it.
    if (fault.kind != FaultKind::Delay) {
        lineFree_ = std::max(lineFree_, due);
    }
}

void PtyServer::dropUnsentAnswers(Clock::time_point now) {
    // The frame on its way out finishes; nothing else of an earlier request goes out. A baud
    // switch stays due: the reader changed its rate when it answered, whether or not the
    // answer is sent.
    std::optional<std::uint8_t> baudAfter;
    // The queue is walked in due order, so the latest of several pending switches wins. Requeued
    // at now, it is handled before Connect's answer, which is due no earlier and inserted later.
    for (const auto& [due, outgoing] : queue_) {
        if (outgoing.baudAfter) {
            baudAfter = outgoing.baudAfter;
        }
    }
    queue_.clear();
    if (baudAfter) {
        queue_.emplace(now, Outgoing{{}, baudAfter});
    }
    lineFree_ = now;
}

// Finishes the current frame, applies its baud switch, then takes the next due entry, until
// nothing is due or the pty is full. Both of those return true.
bool PtyServer::writeDue(Clock::time_point now, std::string* error) {
    for (;;) {
        if (writtenOfCurrent_ < writing_.bytes.size()) {
            const ssize_t n = ::write(master_, writing_.bytes.data() + writtenOfCurrent_,
                                      writing_.bytes.size() - writtenOfCurrent_);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    return true; // the loop waits for POLLOUT
                }
                return fail(error, "write to the pty");
            }
            writtenOfCurrent_ += static_cast<std::size_t>(n);
            continue;
        }
        // An entry without bytes comes straight here, which is how a switch whose answer was lost
        // still takes effect.
        if (writing_.baudAfter) {
            servingBaud_ = *writing_.baudAfter;
        }
        // Frame and offset are reset together; a stale offset would skip the start of the next
        // frame.
        writing_ = {};
        writtenOfCurrent_ = 0;
        if (queue_.empty() || queue_.begin()->first > now) {
            return true;
        }
        writing_ = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
    }
}

std::optional<PtyServer::Clock::time_point> PtyServer::nextDeadline() const {
    // While a frame is stuck, POLLOUT is the wake-up. A deadline already past would make ppoll
    // return at once, over and over.
    if (writtenOfCurrent_ < writing_.bytes.size() || queue_.empty()) {
        return std::nullopt;
    }
    return queue_.begin()->first;
}

bool PtyServer::run(int stopFd, std::string* error) {
    for (;;) {
        const bool blocked = writtenOfCurrent_ < writing_.bytes.size();
        // POLLOUT is requested only for a stuck frame; a writable master would otherwise end each
        // wait immediately.
        pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {stopFd, POLLIN, 0}};
        timespec wait{};
        timespec* timeout = nullptr;
        if (const auto deadline = nextDeadline()) {
            // Clamped because ppoll rejects a negative timeout. 1,500,000,000 ns becomes 1 s and
            // 500,000,000 ns.
            const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            timeout = &wait;
        }
        if (::ppoll(fds, 2, timeout, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(error, "poll");
        }
        // Stopping takes precedence over pending input, and answers still queued stay unsent.
        if (fds[1].revents != 0) {
            return true;
        }
        // Taken after the wait and shared by both calls, so an answer due at once is written in
        // the same pass.
        const auto now = Clock::now();
        if (fds[0].revents & POLLIN) {
            if (!readRequests(now, error)) {
                return false;
            }
        } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            errno = EIO;
            return fail(error, "pty master");
        }
        if (!writeDue(now, error)) {
            return false;
        }
    }
}

} // namespace vq::sim
