// A commissioning run: serial after serial, wait for one tag alone in the field, give it the
// serial's EPC, read it back, lock it when asked, and journal every step before it begins and
// after it ends (docs/commissioning.md). A restart on the same journal takes up where the last
// run stopped, whatever stopped it.
#pragma once

#include "commission/event.h"
#include "commission/journal.h"
#include "commission/run_state.h"
#include "commission/tag_calls.h"
#include "gs1/epc_encode.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace vq::commission {

// TID words read to tell tags apart: a serialised TID (class E2 with its 48-bit serial number).
inline constexpr std::uint8_t kTidWords = 6;

struct Settings {
    RunSettings run;
    // With run.lock: the password written into each tag and locked with.
    std::optional<std::uint32_t> accessPassword;
    // With run.lock: the kill password written into each tag before the locks; none: left as
    // it is.
    std::optional<std::uint32_t> killPassword;
    // How long to wait for the next tag; none: as long as it takes.
    std::optional<std::chrono::milliseconds> wait;
    // Pause between inventory rounds while no tag can be served.
    std::chrono::milliseconds idlePause{20};
    // How long a serial may stay unfinished (in doubt, written or verified) while its tag is not
    // back: then it is retired, never given again, and the run goes on with the next one.
    std::chrono::milliseconds doubtTimeout{30000};
    // Write tags that hold a GS1 EPC already; without it only blank ones (no GS1 EPC).
    bool overwrite = false;
};

struct CommissionedTag {
    std::string time; // of its "done" event
    std::uint64_t serial = 0;
    std::string epc;
    std::string uri; // the tag URI of the serial
    std::string tid;
    bool locked = false;
    // From the inventory round that found it alone in the field to its "done" event.
    std::chrono::microseconds took{0};
};

struct Report {
    std::uint64_t doneThisRun = 0;
    std::uint64_t done = 0; // in the whole journal
    std::uint64_t count = 0;
    std::vector<std::uint64_t> unfinished;
    std::vector<std::uint64_t> retired;
    // Tags left alone without --overwrite: holding an EPC of the template's scheme and company
    // prefix, or another GS1 EPC; each tag counted once.
    std::uint64_t alreadyCommissioned = 0;
    std::uint64_t otherGs1 = 0;
    bool stopped = false;  // a stop request ended it
    bool timedOut = false; // --wait ran out
    std::string error;     // the journal could not be written: the run stopped there

    bool complete() const { return error.empty() && done == count; }
};

// The EPC, upper-case hex, that a serial of the run is given.
using EpcOfSerial = std::function<std::string(std::uint64_t)>;

// The state a journal's events leave for these settings, or why the journal cannot be taken up
// with them (another run's journal, other settings, a line that does not follow from the lines
// before it or names an EPC that is not its serial's), with the line's number.
std::variant<RunState, std::string> stateOfJournal(const std::vector<Event>& events,
                                                   const RunSettings& settings,
                                                   const EpcOfSerial& epcOf);

// The same, a line at a time as the journal is read (Journal::Visitor): nothing is kept but
// the state.
class JournalCheck {
public:
    JournalCheck(const RunSettings& settings, EpcOfSerial epcOf);
    // Why the journal cannot be taken up, from this line on; nothing while it can.
    std::optional<std::string> add(const Event& e, std::size_t line);
    RunState& state() { return state_; }

private:
    RunSettings settings_;
    EpcOfSerial epcOf_;
    RunState state_;
    bool begun_ = false;
    // Lines of one serial mostly follow each other: its EPC is made once for them.
    std::uint64_t lastSerial_ = 0;
    std::string lastEpc_;
};

class Commissioner {
public:
    struct Hooks {
        std::function<void(const CommissionedTag&)> done;
        // What the operator should know: said once for each situation.
        std::function<void(const std::string&)> note;
        std::function<bool()> stopRequested;
        // Asked before the first serial past serialStart + count - 1 is given (retired serials
        // moved the end): why it may not be (another journal has it), or nothing.
        std::function<std::optional<std::string>(std::uint64_t)> takeSerial;
    };

    Commissioner(TagCalls& tags, Journal& journal, RunState state, const gs1::SerialTemplate& tmpl,
                 Settings settings, Hooks hooks);

    Report run();

private:
    struct Found; // one tag alone in the field
    struct Holds; // what a tag holds after a failed step

    // Appends the event; with `beforeAChange`, waits until it is on disk: the step it announces
    // changes the tag.
    bool log(Event event, bool beforeAChange = false);
    void say(const std::string& key, const std::string& text);
    bool serveField();
    bool serve(const Found& tag);
    bool giveNewSerial(const Found& tag);
    bool writeAndFinish(std::uint64_t serial, const Found& tag, const Bytes& epc);
    bool finish(std::uint64_t serial, const Found& tag, const Bytes& epc, bool verified,
                bool resumedLock);
    std::optional<std::string> verify(const Found& tag, const Bytes& epc);
    std::optional<std::string> lock(const Bytes& epc, bool resumed);
    std::vector<std::uint8_t> lockAreas() const;
    std::optional<std::string> lockAll(const Bytes& epc, std::uint8_t level,
                                       std::uint32_t password);
    CallResult writeBack(const Bytes& epc, std::uint8_t bank, std::uint8_t word,
                         std::uint32_t password);
    std::optional<std::string> checkPermanent(const Bytes& epc, std::uint32_t password);
    std::optional<std::string> writeUserData(const Bytes& epc);
    Holds probe(const Found& tag, const Bytes& epc);
    bool failed(std::uint64_t serial, const Found& tag, const Bytes& epc, const std::string& what,
                const Holds& holds);
    Event tagEvent(Step step, std::uint64_t serial, const std::string& tid, const Bytes& epc,
                   std::string result) const;
    void pause();
    // Retires the serials whose tags stayed away longer than the doubt timeout.
    bool retireStale();
    // False when the tag holds a GS1 EPC and the run may not overwrite it (said once).
    bool mayOverwrite(const Found& tag);

    TagCalls& tags_;
    Journal& journal_;
    RunState state_;
    const gs1::SerialTemplate& template_;
    Settings settings_;
    Hooks hooks_;
    Report report_;
    std::string lastSaid_;
    std::vector<Bytes> field_; // the EPCs of the latest inventory round
    // EPCs in the field to leave alone while they stay there (done or refused tags).
    std::vector<Bytes> leaveAlone_;
    std::string ownScheme_;          // "sgtin", the template's
    std::string ownCompanyPrefix_;   // the template's first field
    std::set<std::string> notBlank_; // TIDs of tags left alone for their GS1 EPC
    // Since when each unfinished serial has waited for its tag in this run.
    std::map<std::uint64_t, std::chrono::steady_clock::time_point> waitingSince_;
    std::uint64_t takenUpTo_ = 0; // the last serial the run has taken
    std::chrono::steady_clock::time_point lastTag_;
    std::chrono::steady_clock::time_point roundStart_;
};

} // namespace vq::commission
