// The events of a commissioning journal, one JSON line each (docs/commissioning.md names the
// fields). A run appends them and a resume reads them back; nothing else is its memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vq::commission {

class FlatObject;

enum class Step {
    Run,      // a run started or resumed, with the settings a resume must repeat
    Writing,  // the serial's EPC is about to be written into the tag: it may be in it from now on
    Written,  // the tag holds the serial's EPC (the reader said so, or a read found it there)
    Verified, // read back: the tag with the EPC is the tag of the TID (before its lock)
    Done,     // commissioned: written, verified and, with --lock, locked and checked
    Failed,   // a write, verify or lock that did not succeed, and what the tag holds now
    Released, // the serial was proven never written: the next tag may have it
    Retired,  // the serial may be in a tag that cannot be finished: it is never given again
};

std::string_view stepName(Step step);

// What a run was started with; a resume must be given the same.
struct RunSettings {
    std::string tagTemplate; // the tag URI with {serial}
    std::uint64_t serialStart = 0;
    std::uint64_t count = 0;
    bool lock = false;
    std::string userData;   // upper-case hex written into the user bank from word 0; empty: none
    bool lockUser = false;  // with lock: the user bank locked against writing too
    bool permalock = false; // with lock: the locks made permanent

    bool operator==(const RunSettings&) const = default;
};

struct Event {
    std::string time; // ISO 8601 UTC; set when appended
    Step step = Step::Run;
    std::uint64_t serial = 0;
    std::string epc;                // the serial's EPC, upper-case hex
    std::string tid;                // the tag's TID, upper-case hex
    std::string result;             // "started", "ok", or what went wrong
    std::string oldEpc;             // Writing: the EPC the tag held before
    std::string holds;              // Failed: the EPC the tag holds now, or "unknown"
    std::optional<RunSettings> run; // Run only

    bool operator==(const Event&) const = default;
};

inline constexpr std::string_view kHoldsUnknown = "unknown";

// One line, without its line end.
std::string toJsonLine(const Event& event);
// The event of a line, or what is wrong with it.
std::variant<Event, std::string> eventFromJsonLine(std::string_view line);
// The same into an event used again, with a parser used again: nothing is allocated per line
// once their strings have grown. What is wrong with the line, or nothing.
std::optional<std::string> eventFromJsonLine(std::string_view line, FlatObject& scratch,
                                             Event& into);

} // namespace vq::commission
