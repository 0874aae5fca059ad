#include "read_loop.h"

#include "UHFReader_DLL_Head.h"
#include "protocol/messages.h"
#include "reads/failure_notices.h"
#include "reads/summary.h"
#include "vq_uhf_ext.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace vq::cli {

namespace {

// Sleeps ms, in slices, so that a stop does not wait for a long interval to pass.
void pause(int ms, const std::function<bool()>& stopped) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    while (!stopped()) {
        const auto left = end - steady_clock::now();
        if (left <= steady_clock::duration::zero()) {
            return;
        }
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, milliseconds(50)));
    }
}

// The failed rounds and their end, as FailureNotices says when.
void reportRound(const reads::FailureNotices::Notice& notice, std::uint64_t round,
                 std::int32_t result) {
    using Say = reads::FailureNotices::Say;
    const std::string streak = std::to_string(notice.failedInARow) + " in a row over " +
                               reads::formatElapsed(notice.failingFor);
    switch (notice.say) {
    case Say::Nothing:
        break;
    case Say::Failed:
        fail("inventory round " + std::to_string(round), result);
        break;
    case Say::StillFailing:
        std::cerr << "vq-uhf: inventory rounds still failing: " << streak << "; round " << round
                  << ": result " << codeText(result) << lastErrorDetail() << "\n";
        break;
    case Say::Recovered:
        std::cerr << "vq-uhf: inventory round " << round << " succeeded after " << streak
                  << " failed\n";
        break;
    }
}

} // namespace

int runRounds(OpenPort& port, reads::ReadStream& stream, const RoundPlan& plan,
              const std::function<bool()>& stopped) {
    std::vector<std::uint8_t> list(proto::kInventoryListSize);
    int status = 0;
    bool lastFailed = false;
    std::int32_t reconnections = 0;
    reads::FailureNotices notices;
    for (std::uint64_t round = 1; (!plan.rounds || round <= *plan.rounds) && !stopped(); ++round) {
        if (round > 1) {
            // After a failure at least 200 ms: a lost port answers at once while it waits.
            pause(lastFailed ? std::max(plan.intervalMs, 200) : plan.intervalMs, stopped);
            if (stopped()) {
                break;
            }
        }
        std::int32_t total = 0, count = 0;
        const std::int32_t r =
            Inventory_G2(port.address(), list.data(), &total, &count, port.handle());
        reads::RoundAnswer answer{r, list, total, count, {}};
        lastFailed = !proto::inventoryResultCarriesRecords(r);
        const auto now = reads::FailureNotices::Clock::now();
        if (lastFailed) {
            answer.detail = VqUhf_LastErrorText();
            // A run that ends by a signal or its time (a service's) lost no read by a failed
            // round: the round is in the counters and the summary, not in the status. A counted
            // run did not make the rounds it was asked for.
            if (plan.rounds) {
                status = kExitFailure;
            }
        }
        const auto notice = lastFailed ? notices.failed(now, static_cast<std::uint8_t>(r & 0xFF))
                                       : notices.succeeded(now);
        if (plan.reportOnStderr) {
            reportRound(notice, round, r);
        }
        if (const std::int32_t n = VqUhf_Reconnections(port.handle()); n > reconnections) {
            reconnections = n;
            stream.setReconnections(static_cast<std::uint64_t>(n));
            if (plan.reportOnStderr) {
                std::cerr << "vq-uhf: COM" << port.handle() << " reconnected\n";
            }
        }
        stream.addRound(answer);
        if (!stream.sinksOk()) {
            return kExitFailure; // the caller says why, beside the summary
        }
    }
    return status;
}

} // namespace vq::cli
