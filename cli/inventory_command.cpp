// vq-uhf inventory: rounds of the Gen2 inventory, a number of them or until a signal, written as
// text, CSV or JSON lines through the read stream.
#include "commands.h"

#include "command_support.h"
#include "read_loop.h"
#include "read_outputs.h"

#include "reads/summary.h"

#include <csignal>
#include <iostream>

namespace vq::cli {

int runInventory(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    if (o.follow) {
        // A reader of the output that goes away (`| head`) ends the run through its normal
        // path, with the summary, instead of killing it.
        std::signal(SIGPIPE, SIG_IGN);
    }
    reads::ReadStream stream(
        port.handle(), [] { return reads::Clock::now(); }, decoderOf(o));
    stream.setResultText(roundResultText);
    const auto output = outputFor(o.format, std::cout, o.decode);
    stream.addSink(*output);

    RoundPlan plan;
    if (!o.follow) {
        plan.rounds = static_cast<std::uint64_t>(o.rounds);
    }
    plan.intervalMs = o.intervalMs;
    const int status = runRounds(port, stream, plan, [] { return stopSignal() != 0; });
    const reads::Snapshot last = stream.finish();
    if (o.follow) {
        std::cerr << "vq-uhf: " << reads::summaryLine(last) << "\n";
    }
    return status;
}

} // namespace vq::cli
