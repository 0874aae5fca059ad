// When failed inventory rounds are worth a line on standard error. A reader unplugged overnight
// fails a round every 200 ms: its loss is said at once, then again at growing intervals while it
// lasts, so that a journal shows it is still going on without filling up, and the first round
// that succeeds again is said too. A failure with another result code is said at once.
#pragma once

#include <chrono>
#include <cstdint>

namespace vq::reads {

class FailureNotices {
public:
    using Clock = std::chrono::steady_clock;
    // The first repeat comes this long after the first notice; each later one twice as long
    // after the one before, up to kLongestRepeat.
    static constexpr std::chrono::seconds kFirstRepeat{10};
    static constexpr std::chrono::seconds kLongestRepeat{3600};

    enum class Say {
        Nothing,
        Failed,       // a failure to report in full (the first, or another result code)
        StillFailing, // the same failure goes on: say how long
        Recovered,    // a round succeeded after failures
    };
    struct Notice {
        Say say = Say::Nothing;
        std::uint64_t failedInARow = 0; // the failed rounds so far, this one included
        Clock::duration failingFor{};   // since the first of them
    };

    Notice failed(Clock::time_point now, std::uint8_t resultCode);
    Notice succeeded(Clock::time_point now);

private:
    std::uint64_t failedInARow_ = 0;
    Clock::time_point firstFailure_;
    std::uint8_t lastCode_ = 0;
    Clock::time_point nextRepeat_;
    Clock::duration repeat_{};
};

} // namespace vq::reads
