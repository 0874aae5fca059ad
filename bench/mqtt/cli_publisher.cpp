/*
 * Runs one command-line publisher as a child process and reads its result back from its standard
 * error file. The constructor starts the child, interrupt() asks it to end, and wait() polls until
 * it is reaped and records the exit status. A positive pid_ means a child not yet reaped, and the
 * methods that signal or wait for it depend on that.
 */
#include "cli_publisher.h"

#include "cli_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <regex>
#include <stdexcept>
#include <thread>

namespace vq::bench {

std::optional<PublisherSummary> parseSummary(std::string_view text) {
    // The dot doesn't match a line break, so a match can't join the start of one line to the MQTT
    // counts of another.
    static const std::regex line(R"(\d+ rounds? \(\d+ failed\), (\d+) reads?, .*; MQTT: (\d+) )"
                                 R"(published, (\d+) dropped, (\d+) refused, (\d+) undelivered)");
    std::optional<PublisherSummary> last;
    for (std::cregex_iterator it(text.data(), text.data() + text.size(), line), end; it != end;
         ++it) {
        const auto& m = *it;
        // Groups 1 to 5 stand in the order of the struct's members; a change to either must be
        // made in both.
        last = PublisherSummary{std::stoull(m[1].str()), std::stoull(m[2].str()),
                                std::stoull(m[3].str()), std::stoull(m[4].str()),
                                std::stoull(m[5].str())};
    }
    return last;
}

CliPublisher::CliPublisher(Options options) : options_(std::move(options)) {
    test::CliStreams streams;
    streams.outPath = options_.stdoutPath;
    streams.errPath = options_.stderrPath;
    char drain[32];
    std::snprintf(drain, sizeof drain, "%g", options_.drainSeconds);
    pid_ = test::startCli(options_.executable,
                          {"inventory", "--port", std::to_string(options_.com), "--follow",
                           "--format", "jsonl", "--mqtt",
                           "mqtt://127.0.0.1:" + std::to_string(options_.brokerPort),
                           "--mqtt-queue", std::to_string(options_.queue), "--mqtt-drain", drain,
                           "--interval", std::to_string(options_.intervalMs)},
                          streams);
    if (pid_ <= 0)
        throw std::runtime_error("cannot start " + options_.executable);
}

CliPublisher::~CliPublisher() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string CliPublisher::stderrText() const {
    return test::slurp(options_.stderrPath);
}

void CliPublisher::interrupt() {
    if (pid_ > 0)
        ::kill(pid_, SIGINT);
}

bool CliPublisher::wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // pid_ is cleared once the child is reaped, so neither interrupt() nor the destructor can
        // signal a process that has since been given the same number.
        if (done == pid_) {
            pid_ = -1;
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        // Checked after the poll, so a child that has already ended counts as ended even when the
        // timeout is zero. On this path exitStatus_ stays -1.
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace vq::bench
