// The SEQ numbers of one port. A request that got no complete answer keeps its number until no
// answer to it can come any more (a reader answers within kMaxAnswerAge, plus the scan time for
// inventories, or never), so a late answer can never be taken for a later request's.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace vq::drv {

inline constexpr std::chrono::seconds kMaxAnswerAge{10};

class SequenceNumbers {
public:
    using Clock = std::chrono::steady_clock;

    // The next free number after the last one given; nothing when every number is held.
    std::optional<std::uint8_t> next(Clock::time_point now) {
        for (int step = 1; step <= 256; ++step) {
            const auto seq = static_cast<std::uint8_t>(last_ + step);
            if (heldUntil_[seq] <= now) {
                last_ = seq;
                return seq;
            }
        }
        return std::nullopt;
    }

    void holdUntil(std::uint8_t seq, Clock::time_point until) { heldUntil_[seq] = until; }
    // The late answer to seq has ended: the number is free again.
    void release(std::uint8_t seq) { heldUntil_[seq] = {}; }

private:
    std::array<Clock::time_point, 256> heldUntil_{};
    std::uint8_t last_ = 0;
};

} // namespace vq::drv
