// What a commissioning journal says, and what a run decides from it alone: for every serial
// whether it may be given to a tag, may be in one, or is done; for a tag that comes into the
// field, what to do with it. Pure: no I/O, no clock; the decision table is in
// docs/commissioning.md and in the tests.
#pragma once

#include "commission/event.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vq::commission {

enum class SerialState : std::uint8_t {
    Free,     // never given, or proven never written: the next tag may have it
    InDoubt,  // its write began and did not end: it may be in the tag of its TID
    Written,  // in the tag of its TID, not verified yet
    Verified, // in the tag of its TID and checked; its lock is to come
    Done,
    Retired, // never given again
};

struct SerialRecord {
    SerialState state = SerialState::Free;
    std::string epc; // while not Free: the EPC given
    std::string tid; // while not Free: the tag it went to (for Retired: where it was last seen)
};

// A tag alone in the field, by its TID and the EPC it holds now.
struct FieldTag {
    std::string tid;
    std::string epc;
};

enum class Action {
    Skip,         // done already, or it failed too often: never write it
    Verify,       // the serial's EPC is in it: read it back (and lock it)
    Lock,         // verified: lock it
    ConfirmWrite, // its write was cut short and the EPC is there: record it written, then verify
    Release,      // its write was cut short and never happened: free the serial, then as New
    Retire,       // its serial's EPC is no longer in it: retire the serial, then as New
    New,          // a tag the journal does not know: give it the next free serial
};

struct Decision {
    Action action = Action::New;
    std::optional<std::uint64_t> serial; // the serial the action is about (none for New)
};

class RunState {
public:
    // After this many failed attempts on one tag the run leaves it alone.
    static constexpr int kMostFailuresPerTag = 3;
    // The serials one run can hold from its first (its records are numbered in 32 bits): a
    // serial past them is no serial of the run.
    static constexpr std::uint64_t kMostSerials = 0xFFFFFFFEULL;

    RunState(std::uint64_t serialStart, std::uint64_t count);

    // Every event in journal order, those read back and those appended since.
    void apply(const Event& event);
    // Why a tag event read back cannot follow the events applied so far (a step out of its
    // order, another tag's TID, a serial settled already), or nothing when it can. With `lock`,
    // a serial is done only after it was verified.
    std::optional<std::string> refuses(const Event& event, bool lock) const;

    Decision decide(const FieldTag& tag) const;

    // The lowest serial that may be given to a new tag. A retired serial is lost, and moves the
    // end of the run's serials one on: the run still ends at `count` tags done.
    std::optional<std::uint64_t> nextFreeSerial() const;
    // Whether a serial is one the run may give: from the first, before the end (as retired
    // serials moved it so far).
    bool isRunSerial(std::uint64_t serial) const;
    // A copy: the state keeps its records packed.
    SerialRecord record(std::uint64_t serial) const;
    // Whether an EPC is that of a done serial: its tag needs nothing more.
    bool isDoneEpc(const std::string& epc) const;
    int failuresOf(const std::string& tid) const;

    std::uint64_t serialStart() const { return start_; }
    std::uint64_t count() const { return count_; }
    std::uint64_t doneCount() const { return done_; }
    std::uint64_t retiredCount() const { return retired_; }
    // Serials a tag may still finish: in doubt, written or verified.
    std::vector<std::uint64_t> unfinished() const;
    std::vector<std::uint64_t> retired() const;

private:
    // A serial's record as kept: its TID and EPC are entries of texts_ (hex kept as bytes), so
    // that a journal of a million tags is held in some tens of megabytes.
    struct Slot {
        std::uint32_t tid = 0; // offsets into texts_; 0 is the empty text
        std::uint32_t epc = 0;
        SerialState state = SerialState::Free;
        bool bound = false; // its TID is bound to it in byTid_
    };
    // Slot indices by the text of a field of their slot, open addressing: the TID a serial is
    // bound to, the EPC of a done serial.
    class Index {
    public:
        std::optional<std::uint32_t> find(const RunState& s, std::string_view text) const;
        // Replaces the slot with the same text, and returns it.
        std::optional<std::uint32_t> put(const RunState& s, std::uint32_t slot);
        void erase(const RunState& s, std::uint32_t slot);
        void reserve(const RunState& s, std::size_t entries);

        std::uint32_t Slot::*field = nullptr;
        bool reserved = false;

    private:
        static constexpr std::uint32_t kEmpty = 0;
        static constexpr std::uint32_t kGone = 0xFFFFFFFF;
        std::size_t probe(const RunState& s, std::uint64_t hash, std::string_view text,
                          std::uint32_t slotText, bool forInsert) const;
        void rehash(const RunState& s, std::size_t capacity);

        std::vector<std::uint32_t> table_; // slot index + 1, kEmpty or kGone
        std::size_t used_ = 0;             // entries and kGone marks
        std::size_t entries_ = 0;
    };

    std::uint32_t store(std::string_view text, std::uint32_t now);
    bool textIs(std::uint32_t at, std::string_view text) const;
    std::string textAt(std::uint32_t at) const;
    std::uint64_t hashOf(std::string_view text) const;
    std::uint64_t hashAt(std::uint32_t at) const;
    const Slot* slotOf(std::uint64_t serial) const;
    std::uint32_t indexOf(std::uint64_t serial);

    std::uint64_t start_;
    std::uint64_t count_;
    std::vector<Slot> slots_;         // by serial - start_, up to the highest serial given
    std::vector<std::uint8_t> texts_; // entries: a kind byte, a 32-bit length, the bytes
    Index byTid_;                     // the latest serial bound to each TID
    Index doneEpcs_;
    std::map<std::string, int> failures_;
    std::uint64_t done_ = 0;
    std::uint64_t retired_ = 0;
    std::set<std::uint64_t> unfinished_; // in doubt, written or verified: few
    mutable std::uint64_t freeFrom_ = 0; // no free serial below it
};

} // namespace vq::commission
