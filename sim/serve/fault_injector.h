// Spoils a share of the simulator's answers the way a poor line does, from a seeded generator
// so that a reliability test sees the same faults on every run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vq::sim {

enum class FaultKind { None, Corrupt, Truncate, Delay, Drop };

struct FaultDecision {
    FaultKind kind = FaultKind::None;
    // For Delay: how much later than due the answer leaves.
    std::chrono::milliseconds delay{0};
};

// --fault-on: spoil the next count answers to one command in one way, whatever the rate; a
// test uses it to meet one fault where it wants it.
struct TargetedFault {
    std::uint8_t cmd = 0;
    FaultKind kind = FaultKind::Drop;
    std::uint32_t count = 1;
};

// "drop" -> Drop; nothing for a word that names no fault.
std::optional<FaultKind> faultKindNamed(const std::string& word);

inline constexpr std::chrono::milliseconds kMinFaultDelay{500};
inline constexpr std::chrono::milliseconds kMaxFaultDelay{2000};

class FaultInjector {
public:
    // rate: the share of answers to spoil, 0 to 1.
    FaultInjector(double rate, std::uint64_t seed, std::vector<TargetedFault> targeted = {})
        : rate_(rate), rng_(seed), targeted_(std::move(targeted)) {}

    // Spoils one answer to command cmd (its encoded frames, in order) in place: in the way a
    // targeted fault of cmd asks while it has answers left, else at the rate. Corrupt flips
    // one byte of one frame; Truncate cuts the answer short inside a frame and drops what
    // follows; Drop empties it; Delay leaves the bytes alone and reports the delay.
    FaultDecision apply(std::vector<std::vector<std::uint8_t>>& frames, std::uint8_t cmd = 0);

    std::size_t answers() const { return answers_; }
    std::size_t faulted() const { return faulted_; }

private:
    FaultDecision spoil(FaultKind kind, std::vector<std::vector<std::uint8_t>>& frames,
                        std::size_t total);
    std::uint64_t below(std::uint64_t bound) { return rng_() % bound; }
    double unit() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

    double rate_;
    std::mt19937_64 rng_;
    std::vector<TargetedFault> targeted_;
    std::size_t answers_ = 0;
    std::size_t faulted_ = 0;
};

} // namespace vq::sim
