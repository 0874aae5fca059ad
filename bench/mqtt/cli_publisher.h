// One `vq-uhf inventory --follow --format jsonl --mqtt ...` as a site runs it, in a child
// process: started on a reader's COM number, ended with SIGINT, its summary line read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vq::bench {

// The counts of the summary line `vq-uhf` writes on standard error at the end.
struct PublisherSummary {
    std::uint64_t reads = 0; // every read of the run, all of them handed to the publisher
    std::uint64_t published = 0;
    std::uint64_t dropped = 0;
    std::uint64_t refused = 0;
    std::uint64_t undelivered = 0;

    bool allCounted() const { return reads == published + dropped + refused + undelivered; }
};

// The last summary line with MQTT counts in text; nothing when there is none.
std::optional<PublisherSummary> parseSummary(std::string_view text);

class CliPublisher {
public:
    struct Options {
        std::string executable;
        int com = 0;
        std::uint16_t brokerPort = 0;
        std::filesystem::path stdoutPath = "/dev/null";
        std::filesystem::path stderrPath;
        double drainSeconds = 30;
        std::size_t queue = 100000;
        int intervalMs = 0; // --interval: the pause between rounds
    };

    explicit CliPublisher(Options options); // throws std::runtime_error if it cannot start
    ~CliPublisher();                        // kills it if it still runs
    CliPublisher(const CliPublisher&) = delete;
    CliPublisher& operator=(const CliPublisher&) = delete;

    pid_t pid() const { return pid_; }
    int com() const { return options_.com; }
    std::string stderrText() const;

    void interrupt();
    // Waits for the end; false (and the process killed) when it takes longer than timeout.
    bool wait(std::chrono::milliseconds timeout);
    // The exit status, or -1 when it ended by a signal.
    int exitStatus() const { return exitStatus_; }

private:
    Options options_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

} // namespace vq::bench
