/*
 * Decides for each answer whether to spoil it and changes its frames in place. A targeted fault
 * for the command comes first, the random rate second, and both end in spoil. The draws share one
 * seeded generator, so the result depends on the order of the answers as well as on the seed.
 */
#include "sim/serve/fault_injector.h"

namespace vq::sim {

std::optional<FaultKind> faultKindNamed(const std::string& word) {
    if (word == "corrupt") {
        return FaultKind::Corrupt;
    }
    if (word == "truncate") {
        return FaultKind::Truncate;
    }
    if (word == "delay") {
        return FaultKind::Delay;
    }
    if (word == "drop") {
        return FaultKind::Drop;
    }
    return std::nullopt;
}

FaultDecision FaultInjector::apply(std::vector<std::vector<std::uint8_t>>& frames,
                                   std::uint8_t cmd) {
    ++answers_;
    std::size_t total = 0;
    for (const auto& frame : frames) {
        total += frame.size();
    }
    // Truncate needs at least two bytes, since it draws below total - 1. A shorter answer passes
    // unchanged and uses up no targeted fault.
    if (total < 2) {
        return {};
    }
    for (TargetedFault& t : targeted_) {
        if (t.cmd == cmd && t.count > 0) {
            --t.count;
            ++faulted_;
            return spoil(t.kind, frames, total);
        }
    }
    if (rate_ <= 0.0 || unit() >= rate_) {
        return {};
    }
    ++faulted_;
    // Gives 1 to 4, Corrupt to Drop, and so relies on None being first in the enum.
    return spoil(static_cast<FaultKind>(1 + below(4)), frames, total);
}

FaultDecision FaultInjector::spoil(FaultKind kind, std::vector<std::vector<std::uint8_t>>& frames,
                                   std::size_t total) {
    FaultDecision decision;
    decision.kind = kind;
    switch (decision.kind) {
    case FaultKind::Corrupt: {
        auto& frame = frames[below(frames.size())];
        // The mask is never 0, so the byte does change.
        frame[below(frame.size())] ^= static_cast<std::uint8_t>(1 + below(255));
        break;
    }
    case FaultKind::Truncate: {
        // Keep 1 .. total-1 bytes: something arrives, but never a whole answer.
        std::size_t keep = 1 + below(total - 1);
        // For frames of 5 and 7 bytes, keep 8 leaves the first whole and 3 bytes of the second;
        // keep 5 removes the second entirely.
        std::size_t i = 0;
        for (; i < frames.size() && keep >= frames[i].size(); ++i) {
            keep -= frames[i].size();
        }
        if (i < frames.size()) {
            frames[i].resize(keep);
            frames.resize(keep == 0 ? i : i + 1);
        }
        break;
    }
    case FaultKind::Delay: {
        const auto span = kMaxFaultDelay - kMinFaultDelay;
        decision.delay = kMinFaultDelay + std::chrono::milliseconds(below(span.count() + 1));
        break;
    }
    case FaultKind::Drop:
        frames.clear();
        break;
    case FaultKind::None:
        break;
    }
    return decision;
}

} // namespace vq::sim
