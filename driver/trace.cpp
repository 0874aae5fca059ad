#include "driver/trace.h"

#include "protocol/codes.h"
#include "protocol/hex.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
        setFile(path);
    }
}

std::string Trace::setFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (std::FILE* old = file_.exchange(nullptr)) {
        std::fclose(old);
    }
    if (path.empty()) {
        return {};
    }
    std::FILE* f = std::fopen(path.c_str(), "ae");
    if (f == nullptr) {
        return "cannot open the trace file " + path + ": " + std::strerror(errno);
    }
    file_.store(f, std::memory_order_release);
    return {};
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
    std::fprintf(f, "%s COM%d %s\n", utcNow().c_str(), com, text.c_str());
    std::fflush(f);
}

} // namespace vq::drv
