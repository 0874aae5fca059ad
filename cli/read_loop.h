// The inventory rounds behind `inventory` and `watch`: one driver call per round, handed to the
// read stream that counts them and feeds the outputs.
#pragma once

#include "command_support.h"

#include "reads/read_stream.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vq::cli {

struct RoundPlan {
    std::optional<std::uint64_t> rounds; // nothing: until stopped
    int intervalMs = 0;
    // Failed rounds and reconnections as lines on stderr; the live table shows them instead.
    bool reportOnStderr = true;
};

// Runs rounds until the plan is done, `stopped` answers true (asked before each round and
// during the pauses), or an output of the stream fails. Returns the exit status: 0, or
// kExitFailure after a failed output or, in a run of a number of rounds, a failed round.
int runRounds(OpenPort& port, reads::ReadStream& stream, const RoundPlan& plan,
              const std::function<bool()>& stopped);

} // namespace vq::cli
