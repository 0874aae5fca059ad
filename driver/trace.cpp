#include "driver/trace.h"

#include "base/printable.h"
#include "protocol/codes.h"
#include "protocol/hex.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vq::drv {

namespace {

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()) %
        std::chrono::seconds(1);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(text + n, sizeof text - n, ".%06lldZ", static_cast<long long>(micros.count()));
    return text;
}

std::string codeText(std::uint8_t code, const char* name) {
    return proto::hexByte(code) + (name ? std::string(" ") + name : std::string());
}

} // namespace

Trace& Trace::instance() {
    static Trace trace;
    return trace;
}

Trace::Trace() {
    if (const char* path = std::getenv("VQ_UHF_TRACE"); path && *path) {
        if (std::string why = setFile(path); !why.empty()) {
            problem_ = "VQ_UHF_TRACE: " + why;
        }
    }
}

std::string Trace::setFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (std::FILE* old = file_.exchange(nullptr)) {
        std::fclose(old);
    }
    problem_.clear();
    path_ = path;
    if (path.empty()) {
        return {};
    }
    const std::string cannot = "cannot use the trace file " + base::quoted(path) + ": ";
    // O_NONBLOCK: opening a FIFO without a reader fails at once instead of waiting for one.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0) {
            return cannot +
                   (S_ISFIFO(st.st_mode) ? "it is a FIFO nobody reads" : "it is no regular file");
        }
        return cannot + std::strerror(error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return cannot + "it is no regular file";
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "a");
    if (f == nullptr) {
        const int error = errno;
        ::close(fd);
        return cannot + std::strerror(error);
    }
    file_.store(f, std::memory_order_release);
    return {};
}

std::string Trace::problem() {
    std::lock_guard lock(mutex_);
    return problem_;
}

void Trace::frame(int com, const proto::Frame& frame) {
    const bool request = frame.direction == proto::Direction::Request;
    const auto raw = proto::encode(frame);
    std::string text = request ? "-> " : "<- ";
    text += raw ? proto::toHex(*raw) : std::string("(too large to encode)");
    text += "  " + codeText(frame.cmd, proto::commandName(frame.cmd)) + " adr " +
            proto::hexByte(frame.address) + " seq " + std::to_string(frame.seq);
    if (!request) {
        text += " status " + codeText(frame.status, proto::statusName(frame.status));
    }
    line(com, text);
}

void Trace::note(int com, const std::string& text) {
    line(com, "!! " + text);
}

void Trace::line(int com, const std::string& text) {
    std::lock_guard lock(mutex_);
    std::FILE* f = file_.load(std::memory_order_relaxed);
    if (f == nullptr) {
        return;
    }
    errno = 0;
    const bool written =
        std::fprintf(f, "%s COM%d %s\n", utcNow().c_str(), com, text.c_str()) >= 0 &&
        std::fflush(f) == 0;
    if (!written) {
        // A full disk or a file size limit: stop here, so that the reason is given once and
        // the trace does not go on with holes in it.
        const int error = errno;
        problem_ = "the trace file " + base::quoted(path_) + " could not be written (" +
                   (error != 0 ? std::strerror(error) : "write error") + "); the trace stopped";
        file_.store(nullptr, std::memory_order_release);
        std::fclose(f);
    }
}

} // namespace vq::drv
