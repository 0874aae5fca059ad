// Standard output of a command that runs until a signal (inventory --follow). The signal is the
// ordinary end of such a run and must not cost a line: a write it interrupts goes on, and from
// the stop on the reader of the output has a short time to take the round's remaining lines.
// A reader that takes nothing more cannot hold the program: what it has not taken by then is
// left out at the end of a line, and the sinks count only the lines that arrived.
#pragma once

#include "reads/line_output.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vq::cli {

class StopAwareOutput : public reads::LineOutput {
public:
    using Clock = std::chrono::steady_clock;
    // How long after the stop lines are still written (and, for a line begun by then, how much
    // longer it may take to end).
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    // fd stays open and blocking (it is shared with whoever started the program); stopping()
    // says when the stop came.
    StopAwareOutput(int fd, std::function<bool()> stopping,
                    std::chrono::milliseconds grace = kStopGrace);

    std::size_t write(std::string_view text) override;
    bool ok() const override { return failure_.empty(); }
    // Why the output stopped taking lines: a write error, or the time after the stop ran out.
    const std::string& failure() const { return failure_; }

private:
    // Waits until fd takes bytes or the time is up; false when it is up.
    bool waitWritable(Clock::time_point until);

    int fd_;
    std::function<bool()> stopping_;
    std::chrono::milliseconds grace_;
    std::optional<Clock::time_point> lastLineStart_; // lines start until then, after the stop
    std::string failure_;
};

} // namespace vq::cli
