/*
 * Decides which failed rounds deserve a notice, from the length of the current run of failures and
 * its last result code.
 */
#include "reads/failure_notices.h"

#include <algorithm>

namespace vq::reads {

FailureNotices::Notice FailureNotices::failed(Clock::time_point now, std::uint8_t resultCode) {
    Notice n;
    if (failedInARow_ == 0) {
        firstFailure_ = now;
    }
    ++failedInARow_;
    n.failedInARow = failedInARow_;
    n.failingFor = now - firstFailure_;
    if (failedInARow_ == 1 || resultCode != lastCode_) {
        lastCode_ = resultCode;
        repeat_ = kFirstRepeat;
        nextRepeat_ = now + repeat_;
        n.say = Say::Failed;
        return n;
    }
    if (now >= nextRepeat_) {
        // Counted from now, not from the missed deadline. With steady failures from 0 s, repeats
        // fall at about 10, 30 and 70 s, until the gap reaches 3600 s.
        repeat_ = std::min<Clock::duration>(repeat_ * 2, kLongestRepeat);
        nextRepeat_ = now + repeat_;
        n.say = Say::StillFailing;
    }
    return n;
}

FailureNotices::Notice FailureNotices::succeeded(Clock::time_point now) {
    Notice n;
    if (failedInARow_ > 0) {
        n.say = Say::Recovered;
        n.failedInARow = failedInARow_;
        n.failingFor = now - firstFailure_;
    }
    failedInARow_ = 0;
    return n;
}

} // namespace vq::reads
