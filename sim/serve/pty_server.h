// Serves a Reader on a pseudo-terminal: one single-threaded poll loop that reads requests from
// the master side, answers only at the reader's line speed, schedules reply frames (at once,
// or at the pace of a real 8N1 line) and stops when its stop descriptor becomes readable.
#pragma once

#include "protocol/frame.h"
#include "sim/model/reader.h"
#include "sim/serve/fault_injector.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vq::sim {

struct ServeOptions {
    bool lineRate = false;
    double faultRate = 0.0;
    std::uint64_t seed = 1;
    std::vector<TargetedFault> targetedFaults;
    // Called with the time a request arrived, before the reader answers it: a field that changes
    // with time (a conveyor) is brought up to that moment.
    std::function<void(std::chrono::steady_clock::time_point)> beforeRequest;
};

class PtyServer {
public:
    using Clock = std::chrono::steady_clock;

    PtyServer(Reader& reader, const ServeOptions& options);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal and puts it in raw 8N1 at the reader's speed.
    bool open(std::string* error);
    const std::string& slavePath() const { return slavePath_; }

    // Serves until stopFd is readable; false (with a reason) on an I/O failure.
    bool run(int stopFd, std::string* error);

    const FaultInjector& faults() const { return faults_; }

private:
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        // The line switches to this baud code once these bytes have left.
        std::optional<std::uint8_t> baudAfter;
    };

    bool readRequests(Clock::time_point now, std::string* error);
    void answer(const proto::Frame& request, Clock::time_point now);
    // Connect's promise: no answer to an earlier request follows Connect's own.
    void dropUnsentAnswers(Clock::time_point now);
    bool lineAtServingSpeed() const;
    bool writeDue(Clock::time_point now, std::string* error);
    std::optional<Clock::time_point> nextDeadline() const;

    Reader& reader_;
    ServeOptions options_;
    FaultInjector faults_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::uint8_t servingBaud_;
    proto::FrameParser parser_{proto::Direction::Request};
    Clock::time_point lastByte_{};
    // Frames waiting for their time, in due order (equal times keep their insertion order).
    std::multimap<Clock::time_point, Outgoing> queue_;
    // The line is busy with earlier answers until then (line-rate mode).
    Clock::time_point lineFree_{};
    // Rest of a frame the pty did not take at once; it goes out before anything else.
    Outgoing writing_;
    std::size_t writtenOfCurrent_ = 0;
};

} // namespace vq::sim
