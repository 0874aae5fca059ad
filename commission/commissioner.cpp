/*
 * Puts EPCs on tags one at a time and keeps a journal from which an interrupted run can go on.
 * JournalCheck replays journal events into a RunState and refuses those that do not fit the
 * settings; Commissioner starts from a RunState and works the field. Its loop picks a lone tag,
 * asks the state what to do with it, and takes it through writing, checking and, where asked,
 * locking. Events reach the state through log(), which applies one only once the journal has taken
 * it. A false from a step of the loop ends the run, while a tag's own failure is journaled and the
 * loop goes on.
 */
#include "commission/commissioner.h"

#include "gs1/epc_uri.h"
#include "protocol/codes.h"
#include "protocol/gen2_memory.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "reads/iso_time.h"

#include <algorithm>
#include <ctime>
#include <tuple>

namespace vq::commission {

namespace {

using Clock = std::chrono::steady_clock;

std::string hex(const Bytes& bytes) {
    return proto::toHex(bytes);
}

// Text that parseHex() refuses becomes an empty byte string and raises no error, so a caller that
// must tell the two apart has to check before.
Bytes bytesOf(const std::string& hexText) {
    return proto::parseHex(hexText).value_or(Bytes{});
}

// The offset counts bytes, not words, and no length is checked: the caller must already hold a
// whole password from there on.
std::uint32_t u32(const Bytes& bytes, std::size_t at) {
    return proto::passwordFromBytes(bytes.data() + at);
}

// Most significant byte first, the order a tag's words are written in: 0x01020304 becomes 01 02 03
// 04.
Bytes bytesOfPassword(std::uint32_t password) {
    return {static_cast<std::uint8_t>(password >> 24), static_cast<std::uint8_t>(password >> 16),
            static_cast<std::uint8_t>(password >> 8), static_cast<std::uint8_t>(password)};
}

bool contains(const std::vector<Bytes>& list, const Bytes& epc) {
    return std::ranges::find(list, epc) != list.end();
}

// Keeps a message short by naming ten serials at most: twelve serials give the first ten and "and
// 2 more".
std::string serialList(const std::vector<std::uint64_t>& serials) {
    std::string text;
    for (std::size_t i = 0; i < serials.size() && i < 10; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(serials[i]);
    }
    if (serials.size() > 10) {
        text += " and " + std::to_string(serials.size() - 10) + " more";
    }
    return text;
}

// The EPC bank is the default, so an area newly added to lockAreas() needs its own case here or
// its failures are reported under the wrong name.
const char* areaName(std::uint8_t area) {
    switch (area) {
    case proto::area::KillPassword:
        return "kill password";
    case proto::area::AccessPassword:
        return "access password";
    case proto::area::User:
        return "user bank";
    default:
        return "EPC bank";
    }
}

} // namespace

// The tag being served. Its EPC is the address for requests until the write succeeds, after which
// the tag answers to the new one; the TID stays the same and proves that it is still the same tag.
struct Commissioner::Found {
    Bytes epc;
    std::string epcHex;
    std::string tid;
};

// What probe() finds out after a failure. The two fields are not set together: when the EPC turns
// up on another tag, what this tag holds stays unknown.
struct Commissioner::Holds {
    std::string holds{kHoldsUnknown}; // the EPC the tag of the TID holds, or "unknown"
    std::string otherTid;             // a tag other than this one that holds the serial's EPC
};

// The state begins with no event applied, so add() must be given the journal from its first line
// on, in order.
JournalCheck::JournalCheck(const RunSettings& settings, EpcOfSerial epcOf)
    : settings_(settings), epcOf_(std::move(epcOf)), state_(settings.serialStart, settings.count) {}

// Gives the reason a line does not fit, or nothing once it is accepted. A refused event is not
// applied, but begun_ is already set when the first line's options differ, so a caller has to stop
// at the first reason.
std::optional<std::string> JournalCheck::add(const Event& e, std::size_t lineNumber) {
    if (!begun_) {
        if (e.step != Step::Run || !e.run) {
            return std::string("it does not begin with the line of a run");
        }
        begun_ = true;
        const RunSettings& was = *e.run;
        const auto differs = [](const char* option, const std::string& then,
                                const std::string& now) {
            return "it was begun with " + std::string(option) + " " + then + ", not " + now +
                   ": resume it with the options it was begun with, or begin another journal";
        };
        if (was.tagTemplate != settings_.tagTemplate) {
            return differs("--tag-uri", was.tagTemplate, settings_.tagTemplate);
        }
        if (was.serialStart != settings_.serialStart) {
            return differs("--serial-start", std::to_string(was.serialStart),
                           std::to_string(settings_.serialStart));
        }
        if (was.count != settings_.count) {
            return differs("--count", std::to_string(was.count), std::to_string(settings_.count));
        }
        if (was.userData != settings_.userData) {
            return differs("--user-data", was.userData.empty() ? "(none)" : was.userData,
                           settings_.userData.empty() ? "(none)" : settings_.userData);
        }
        // The switches share one loop because their message only needs the older value: a journal
        // begun with locking and resumed without it reports "it was begun with --lock".
        for (const auto& [option, then, now] :
             {std::tuple{"--lock", was.lock, settings_.lock},
              std::tuple{"--lock-user", was.lockUser, settings_.lockUser},
              std::tuple{"--permalock", was.permalock, settings_.permalock}}) {
            if (then != now) {
                return std::string("it was begun ") + (then ? "with" : "without") + " " + option +
                       ": resume it with the options it was begun with, or begin another "
                       "journal";
            }
        }
        return std::nullopt;
    }
    const auto line = [&] { return "line " + std::to_string(lineNumber) + ": "; };
    // A further run line is normal, since run() logs one at each start. It is compared as a whole
    // and never applied to the state.
    if (e.step == Step::Run) {
        if (!e.run || *e.run != settings_) {
            return line() + "a run line with other options than the first";
        }
        return std::nullopt;
    }
    if (!state_.isRunSerial(e.serial)) {
        return line() + "serial " + std::to_string(e.serial) + " is not one of this run's";
    }
    // The events of one serial tend to follow one another, so its EPC is kept and epcOf_ is asked
    // again only when the serial changes. The empty check makes the first event ask too, whatever
    // lastSerial_ holds by then.
    if (lastEpc_.empty() || lastSerial_ != e.serial) {
        lastSerial_ = e.serial;
        lastEpc_ = epcOf_(e.serial);
    }
    // Compared as text, so epcOf_ must give its hex digits in the same form as the journal has
    // them.
    if (e.epc != lastEpc_) {
        return line() + "EPC " + e.epc + " is not the EPC of serial " + std::to_string(e.serial) +
               " (" + lastEpc_ + ")";
    }
    // Asked before apply(), so that an event the state would not accept at this point leaves it as
    // it was.
    if (const auto why = state_.refuses(e, settings_.lock)) {
        return line() + *why;
    }
    state_.apply(e);
    return std::nullopt;
}

// Stops at the first refused event. An event's line number is its index plus one, so the list must
// hold one event for each journal line. An empty list passes and gives the state of a run not yet
// begun.
std::variant<RunState, std::string> stateOfJournal(const std::vector<Event>& events,
                                                   const RunSettings& settings,
                                                   const EpcOfSerial& epcOf) {
    JournalCheck check(settings, epcOf);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (auto why = check.add(events[i], i + 1)) {
            return *why;
        }
    }
    return std::move(check.state());
}

Commissioner::Commissioner(TagCalls& tags, Journal& journal, RunState state,
                           const gs1::SerialTemplate& tmpl, Settings settings, Hooks hooks)
    : tags_(tags), journal_(journal), state_(std::move(state)), template_(tmpl),
      settings_(std::move(settings)), hooks_(std::move(hooks)) {
    // The run's own scheme and company prefix are found by encoding its first serial and decoding
    // the result, so that mayOverwrite() compares like with like: both sides come out of the same
    // decoder.
    const gs1::DecodedEpc own = gs1::decode(template_.epc(state_.serialStart()).epc);
    ownScheme_ = gs1::identityName(own.scheme);
    ownCompanyPrefix_ = own.field(0);
}

// An EPC that decodes as raw may be replaced freely; one with a GS1 identity only with the
// overwrite setting. False means that this tag's turn is over, with the pause already made, not
// that the run has to end.
bool Commissioner::mayOverwrite(const Found& tag) {
    const gs1::DecodedEpc held = gs1::decode(tag.epc);
    if (held.scheme == gs1::Scheme::Raw || settings_.overwrite) {
        return true;
    }
    const bool own =
        gs1::identityName(held.scheme) == ownScheme_ && held.field(0) == ownCompanyPrefix_;
    // Remembered by TID, so a tag that is taken away and put back is neither counted nor announced
    // a second time.
    if (notBlank_.insert(tag.tid).second) {
        ++(own ? report_.alreadyCommissioned : report_.otherGs1);
        const std::string uri = gs1::pureIdentityUri(tag.epc);
        if (hooks_.note) {
            hooks_.note(own ? "already commissioned: " + uri + " (tag " + tag.tid +
                                  "): left alone; --overwrite writes it"
                            : "tag " + tag.tid + " holds the GS1 EPC " + uri +
                                  ": left alone; --overwrite writes it");
        }
        // This note did not go through say(), so the remembered key is dropped: the next message
        // is shown even if it repeats the one before this note.
        lastSaid_.clear();
    }
    leaveAlone_.push_back(tag.epc);
    pause();
    return false;
}

// Logs the run line, serves the field until there is a reason to stop, then fills in the report.
// The totals are filled in after an error as well, so the caller sees how far the run came.
Report Commissioner::run() {
    lastTag_ = Clock::now();
    // The highest serial that can be used without asking hooks_.takeSerial. A start of 100 and a
    // count of 50 give 149, so 150 is the first to be asked for.
    takenUpTo_ = state_.serialStart() + (state_.count() - 1);
    Event start;
    start.step = Step::Run;
    start.result = journal_.lines() == 0 ? "started" : "resumed";
    start.run = settings_.run;
    if (log(start)) {
        for (;;) {
            // The run is over when enough serials are done, or when none is free and none is
            // waiting for its tag: no tag could then raise the count.
            if (state_.doneCount() >= state_.count() ||
                (!state_.nextFreeSerial() && state_.unfinished().empty())) {
                break;
            }
            // Looked at only between rounds, so a stop request does not cut off a tag halfway
            // through its write, check and lock.
            if (hooks_.stopRequested && hooks_.stopRequested()) {
                report_.stopped = true;
                break;
            }
            if (!retireStale()) {
                break;
            }
            // Counted from lastTag_, which moves on with write attempts, failed checks and
            // finished tags, but not when a tag is merely seen. A tag that is skipped and left
            // lying in the field does not put off the timeout.
            if (settings_.wait && Clock::now() - lastTag_ >= *settings_.wait) {
                report_.timedOut = true;
                break;
            }
            if (!serveField()) {
                break;
            }
        }
    }
    // log() syncs only the lines that come before a change to a tag, so the rest are synced here.
    // It is skipped after an earlier error, which would otherwise be replaced in the report.
    if (std::string error; report_.error.empty() && !journal_.sync(&error)) {
        report_.error = error;
    }
    report_.done = state_.doneCount();
    report_.count = state_.count();
    report_.unfinished = state_.unfinished();
    report_.retired = state_.retired();
    return report_;
}

// Gives up serials whose tag has stayed away too long, so that the run need not wait for it for
// ever. False means the journal did not take the event.
bool Commissioner::retireStale() {
    const auto now = Clock::now();
    for (const std::uint64_t serial : state_.unfinished()) {
        // The wait starts when this run first sees the serial unfinished, not at the time in the
        // journal, so after a resume it begins anew. With a timeout of 60 s, a serial is kept at
        // 59 s and retired at 60 s.
        const auto [at, isNew] = waitingSince_.try_emplace(serial, now);
        if (isNew || now - at->second < settings_.doubtTimeout) {
            continue;
        }
        const SerialRecord r = state_.record(serial);
        const char* known = r.state == SerialState::InDoubt
                                ? "its write began and did not end: the tag may hold the EPC"
                                : "the tag holds the EPC, unchecked";
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - at->second);
        const std::string why = "unfinished, its tag " + r.tid + " gone for " +
                                std::to_string(seconds.count()) + " s; " + known;
        // The tag is not there to be read, so its TID and EPC come from the record.
        if (!log(tagEvent(Step::Retired, serial, r.tid, bytesOf(r.epc), why))) {
            return false;
        }
        waitingSince_.erase(at);
        if (hooks_.note) {
            hooks_.note("serial " + std::to_string(serial) + " retired, never given again: " + why);
        }
        lastSaid_.clear();
    }
    return true;
}

// Stamps the event, appends it and only then applies it, so the state does not run ahead of the
// journal. With beforeAChange it also syncs first: the line must be down before the tag is
// altered, or an interruption could leave a changed tag that the journal does not mention. A
// failure goes into the report and ends the run.
bool Commissioner::log(Event event, bool beforeAChange) {
    event.time = reads::isoUtc(std::chrono::system_clock::now());
    std::string error;
    if (!journal_.append(event, &error) || (beforeAChange && !journal_.sync(&error))) {
        report_.error = error;
        return false;
    }
    state_.apply(event);
    return true;
}

// The loop meets the same situation round after round, so a message is passed on only when its key
// differs from the last one. The key is remembered even when there is no hook to tell.
void Commissioner::say(const std::string& key, const std::string& text) {
    if (key != lastSaid_ && hooks_.note) {
        hooks_.note(text);
    }
    lastSaid_ = key;
}

// Whole seconds and the remaining nanoseconds are split because timespec wants them apart: 250 ms
// becomes 0 s and 250,000,000 ns.
void Commissioner::pause() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(settings_.idlePause);
    timespec wait{static_cast<time_t>(ns.count() / 1'000'000'000),
                  static_cast<long>(ns.count() % 1'000'000'000)};
    // A signal ends the pause early: the loop then sees the stop request.
    ::nanosleep(&wait, nullptr);
}

// Fills in what the tag events have in common. The time is added by log(), and oldEpc and holds by
// the callers that know them.
Event Commissioner::tagEvent(Step step, std::uint64_t serial, const std::string& tid,
                             const Bytes& epc, std::string result) const {
    Event e;
    e.step = step;
    e.serial = serial;
    e.epc = hex(epc);
    e.tid = tid;
    e.result = std::move(result);
    return e;
}

// One round: take inventory, narrow the field down to one tag, read its TID and hand it to
// serve(). Whatever a later round may clear up pauses and returns true.
bool Commissioner::serveField() {
    roundStart_ = Clock::now();
    if (const CallResult r = tags_.inventory(field_); !r.ok()) {
        say("inventory", "an inventory round failed: " + r.text() + "; trying again");
        pause();
        return true;
    }
    // An EPC that has left the field is forgotten, so a tag put back later is looked at afresh.
    std::erase_if(leaveAlone_, [&](const Bytes& epc) { return !contains(field_, epc); });
    std::vector<const Bytes*> candidates;
    // Finished tags and those left alone do not count, so they may stay in the field: two finished
    // tags and one new one still make a single candidate.
    for (const Bytes& epc : field_) {
        if (!state_.isDoneEpc(hex(epc)) && !contains(leaveAlone_, epc)) {
            candidates.push_back(&epc);
        }
    }
    // With the field empty the last message is forgotten, so the next tag is told of its state
    // even if that is the same as before.
    if (candidates.empty()) {
        if (field_.empty()) {
            lastSaid_.clear();
        }
        pause();
        return true;
    }
    // Two entries with the same EPC count as several as well: a request names its tag by EPC and
    // could not tell them apart.
    if (candidates.size() > 1) {
        say("several", std::to_string(candidates.size()) +
                           " tags in the field: waiting for one alone, writing nothing");
        pause();
        return true;
    }
    // The EPC is copied because the candidates point into field_, which probe() fills anew while
    // this tag is still being worked on.
    Found tag{*candidates.front(), hex(*candidates.front()), {}};
    if (tag.epc.empty()) {
        say("empty", "a tag with an empty EPC cannot be addressed alone: take it away");
        leaveAlone_.push_back(tag.epc);
        pause();
        return true;
    }
    Bytes tid;
    if (const CallResult r = tags_.read(tag.epc, proto::bank::Tid, 0, kTidWords, 0, tid); !r.ok()) {
        say("tid " + tag.epcHex,
            "cannot read the TID of the tag with EPC " + tag.epcHex + ": " + r.text());
        // Only a tag error sets the tag aside for as long as it stays in the field. After other
        // failures the next round tries again.
        if (r.result == proto::status::TagError) {
            leaveAlone_.push_back(tag.epc); // no serialised TID: it cannot be told apart
        }
        pause();
        return true;
    }
    tag.tid = hex(tid);
    return serve(tag);
}

// Turns the state's decision into steps. The 0 stands for "no serial" and must not reach the
// journal: the cases that log an event count on decide() having named a serial.
bool Commissioner::serve(const Found& tag) {
    const Decision d = state_.decide({tag.tid, tag.epcHex});
    const std::uint64_t serial = d.serial.value_or(0);
    if (d.serial) {
        waitingSince_.erase(serial); // its tag is back: its wait begins anew if it stays unfinished
    }
    // Taken from the record and not from the tag, because in the release and retire cases the tag
    // holds another EPC.
    const Bytes epc = d.serial ? bytesOf(state_.record(serial).epc) : Bytes{};
    switch (d.action) {
    case Action::Skip:
        if (d.serial && state_.record(serial).state == SerialState::Done) {
            say("skip " + tag.tid, "tag " + tag.tid + " is commissioned already (serial " +
                                       std::to_string(serial) + "): take it away");
        } else {
            say("skip " + tag.tid, "tag " + tag.tid + " failed " +
                                       std::to_string(state_.failuresOf(tag.tid)) +
                                       " times: it is left alone; take it away");
        }
        leaveAlone_.push_back(tag.epc);
        pause();
        return true;
    // The tag shows the EPC although the journal has no line saying the write ended. That line is
    // added first, then the tag is checked like one just written.
    case Action::ConfirmWrite:
        if (!log(tagEvent(Step::Written, serial, tag.tid, epc,
                          "ok: found on the tag after an interrupted write"))) {
            return false;
        }
        return finish(serial, tag, epc, false, true);
    case Action::Verify:
        return finish(serial, tag, epc, false, true);
    // The EPC and the user data were checked before, so only the lock is left. Going through them
    // again could fail, since an earlier attempt may have locked the user bank and writeUserData()
    // sends no password.
    case Action::Lock:
        return finish(serial, tag, epc, true, true);
    // The event is logged before the tag gets a new serial, because nextFreeSerial() answers from
    // the state that log() has just updated.
    case Action::Release:
        if (!log(tagEvent(Step::Released, serial, tag.tid, epc,
                          "the tag holds " + tag.epcHex + ": its write never happened"))) {
            return false;
        }
        return giveNewSerial(tag);
    case Action::Retire:
        if (!log(tagEvent(Step::Retired, serial, tag.tid, epc,
                          "the tag holds " + tag.epcHex + ", no longer this EPC"))) {
            return false;
        }
        return giveNewSerial(tag);
    case Action::New:
        break;
    }
    return giveNewSerial(tag);
}

// Picks a serial for a tag that has none and checks what has to hold before the write. True covers
// the cases where the tag has to wait or is left alone; false ends the run.
bool Commissioner::giveNewSerial(const Found& tag) {
    if (!mayOverwrite(tag)) {
        return true;
    }
    const auto serial = state_.nextFreeSerial();
    if (!serial) {
        say("no serial " + tag.tid, "no serial left for tag " + tag.tid +
                                        ": waiting for the tags of serials " +
                                        serialList(state_.unfinished()) + " to finish them");
        leaveAlone_.push_back(tag.epc);
        pause();
        return true;
    }
    // The hook is asked once for each serial beyond the run's own range, and a reason from it ends
    // the run. The mark moves only after it agreed: once 150 is taken, a retry with 150 does not
    // ask again.
    if (*serial > takenUpTo_) {
        if (hooks_.takeSerial) {
            if (const auto why = hooks_.takeSerial(*serial)) {
                report_.error = "serial " + std::to_string(*serial) + ": " + *why;
                return false;
            }
        }
        takenUpTo_ = *serial;
    }
    // A serial that cannot be encoded ends the run: nothing was logged, so the next round would
    // only meet it again.
    const gs1::EncodeResult encoded = template_.epc(*serial);
    if (!encoded.ok()) {
        report_.error = "serial " + std::to_string(*serial) + ": " + encoded.error;
        return false;
    }
    const Bytes& epc = encoded.epc;
    if (contains(field_, epc)) {
        // Another tag carries the EPC already: giving it again would make two.
        Bytes other;
        // With the other tag's TID known, the serial is retired under that TID and this tag gets
        // another one in a later round. If the TID cannot be read, nothing is decided and the
        // round is repeated.
        if (tags_.read(epc, proto::bank::Tid, 0, kTidWords, 0, other).ok()) {
            return log(tagEvent(Step::Retired, *serial, hex(other), epc,
                                "its EPC is on another tag in the field already"));
        }
        pause();
        return true;
    }
    return writeAndFinish(*serial, tag, epc);
}

bool Commissioner::writeAndFinish(std::uint64_t serial, const Found& tag, const Bytes& epc) {
    // The EPC words alone when the length stays; otherwise the PC word with them, in the same
    // request: the target is the old EPC, which a second request would no longer find.
    Bytes data = epc;
    std::uint8_t wordPtr = proto::kEpcFirstWord;
    // A 12-byte EPC replaced by another of 12 bytes is written from the first EPC word. Replaced
    // by one of 16 bytes, it takes 18 bytes from the PC word on, and the new PC word is made for 8
    // words.
    if (tag.epc.size() != epc.size()) {
        Bytes pc;
        if (const CallResult r = tags_.read(tag.epc, proto::bank::Epc, proto::kPcWord, 1, 0, pc);
            !r.ok()) {
            say("pc " + tag.tid, "cannot read the PC word of tag " + tag.tid + ": " + r.text());
            pause();
            return true;
        }
        const std::uint16_t newPc =
            proto::pc::forGs1Epc(static_cast<std::uint16_t>(pc[0] << 8 | pc[1]), epc.size() / 2);
        data.insert(data.begin(), {static_cast<std::uint8_t>(newPc >> 8),
                                   static_cast<std::uint8_t>(newPc & 0xFF)});
        wordPtr = proto::kPcWord;
    }
    // The limit depends on the length of the old EPC, which travels in the request as the target.
    // It is checked before the writing event is logged, so the serial is not tied to a tag that
    // cannot take it.
    if (data.size() > proto::maxWriteBytesPerRequest(tag.epc.size())) {
        say("long " + tag.tid, "tag " + tag.tid +
                                   ": its EPC is too long to be replaced in one "
                                   "request; it is left alone");
        leaveAlone_.push_back(tag.epc);
        return true;
    }
    // The old EPC goes into the journal with the new one, and the line is synced before the write.
    // If the run breaks off in between, the journal still shows which tag the serial was meant
    // for.
    Event writing = tagEvent(Step::Writing, serial, tag.tid, epc, "started");
    writing.oldEpc = tag.epcHex;
    if (!log(writing, true)) {
        return false;
    }
    const CallResult r = tags_.write(tag.epc, proto::bank::Epc, wordPtr, data, 0);
    lastTag_ = Clock::now();
    // An error answer does not prove that nothing was written, so the tag is looked at again. The
    // failure is logged first, then what was found: the new EPC counts as written and is finished,
    // the old one releases the serial, and anything else leaves it open.
    if (!r.ok()) {
        const Holds holds = probe(tag, epc);
        if (!failed(serial, tag, epc, "write failed: " + r.text(), holds)) {
            return false;
        }
        if (holds.holds == hex(epc)) {
            return log(tagEvent(Step::Written, serial, tag.tid, epc,
                                "ok: found on the tag after the write failed")) &&
                   finish(serial, tag, epc, false, false);
        }
        if (holds.holds == tag.epcHex) {
            return log(
                tagEvent(Step::Released, serial, tag.tid, epc,
                         "the tag still holds " + tag.epcHex + ": the write never happened"));
        }
        return true; // in doubt until the tag is back
    }
    return log(tagEvent(Step::Written, serial, tag.tid, epc, "ok")) &&
           finish(serial, tag, epc, false, false);
}

// The last stretch for fresh and resumed tags alike. The first flag skips the checks already
// journaled; the second tells lock() that an earlier attempt may have set the password. User data
// must come before the lock because it is written without a password.
bool Commissioner::finish(std::uint64_t serial, const Found& tag, const Bytes& epc, bool verified,
                          bool resumed) {
    if (!verified) {
        if (const auto why = verify(tag, epc)) {
            lastTag_ = Clock::now();
            return failed(serial, tag, epc, "verify failed: " + *why, probe(tag, epc));
        }
        if (const auto why = writeUserData(epc)) {
            lastTag_ = Clock::now();
            return failed(serial, tag, epc, "user data failed: " + *why, probe(tag, epc));
        }
        // Needed only when a lock follows: a resumed run then knows that it can go straight to
        // locking. It is synced because locking changes the tag; without a lock the done event
        // comes next anyway.
        if (settings_.run.lock &&
            !log(tagEvent(Step::Verified, serial, tag.tid, epc, "ok"), true)) {
            return false;
        }
    }
    if (settings_.run.lock) {
        if (const auto why = lock(epc, resumed)) {
            lastTag_ = Clock::now();
            return failed(serial, tag, epc, "lock failed: " + *why, probe(tag, epc));
        }
    }
    Event done = tagEvent(Step::Done, serial, tag.tid, epc, "ok");
    if (!log(done)) {
        return false;
    }
    lastTag_ = Clock::now();
    lastSaid_.clear();
    ++report_.doneThisRun;
    // Called after the done event is in the journal, so the hook does not hear of a tag that the
    // journal lacks. The time taken runs from the start of the round and so includes the
    // inventory.
    if (hooks_.done) {
        CommissionedTag t;
        t.time = reads::isoUtc(std::chrono::system_clock::now());
        t.serial = serial;
        t.epc = hex(epc);
        t.uri = template_.uri(serial);
        t.tid = tag.tid;
        t.locked = settings_.run.lock;
        t.took = std::chrono::duration_cast<std::chrono::microseconds>(lastTag_ - roundStart_);
        hooks_.done(t);
    }
    return true;
}

// Gives the reason the tag is not as it should be, or nothing. The tag is addressed by its new
// EPC, so a wrong or missing write already shows in the first read.
std::optional<std::string> Commissioner::verify(const Found& tag, const Bytes& epc) {
    const std::size_t words = epc.size() / 2;
    Bytes bank;
    // The PC word and the EPC come in one read. An EPC of 12 bytes is 6 words, so 7 words are
    // asked for: the first 2 bytes are the PC word and the other 12 the EPC.
    if (const CallResult r = tags_.read(epc, proto::bank::Epc, proto::kPcWord,
                                        static_cast<std::uint8_t>(1 + words), 0, bank);
        !r.ok()) {
        return "reading the EPC back: " + r.text();
    }
    const auto pc = static_cast<std::uint16_t>(bank[0] << 8 | bank[1]);
    if (!proto::pc::isGs1Epc(pc, words)) {
        return "its PC word " + proto::toHex(Bytes{bank[0], bank[1]}) +
               " does not say a GS1 EPC of " + std::to_string(words) + " words";
    }
    if (!std::equal(epc.begin(), epc.end(), bank.begin() + 2)) {
        return "it reads back as " + proto::toHex(Bytes(bank.begin() + 2, bank.end()));
    }
    Bytes tid;
    if (const CallResult r = tags_.read(epc, proto::bank::Tid, 0, kTidWords, 0, tid); !r.ok()) {
        return "reading the TID back: " + r.text();
    }
    // A matching EPC shows only that some tag carries it; the TID shows that it is the tag that
    // was written.
    if (hex(tid) != tag.tid) {
        return "the EPC is on tag " + hex(tid) + ", not on tag " + tag.tid;
    }
    return std::nullopt;
}

// Empty user data means that none was asked for, which counts as success. Otherwise the write is
// followed by a read, as its answer alone is not taken as proof.
std::optional<std::string> Commissioner::writeUserData(const Bytes& epc) {
    if (settings_.run.userData.empty()) {
        return std::nullopt;
    }
    // Writing the same words again is no change: a resumed tag gets them once more.
    const Bytes data = bytesOf(settings_.run.userData);
    if (const CallResult r = tags_.write(epc, proto::bank::User, 0, data, 0); !r.ok()) {
        return "writing it: " + r.text();
    }
    Bytes back;
    // The length is given in words of two bytes, so 8 bytes are read back as 4 words.
    if (const CallResult r = tags_.read(epc, proto::bank::User, 0,
                                        static_cast<std::uint8_t>(data.size() / 2), 0, back);
        !r.ok()) {
        return "reading it back: " + r.text();
    }
    if (back != data) {
        return "it reads back as " + hex(back);
    }
    return std::nullopt;
}

// lockAll() takes the areas in this order and stops at the first failure, so those before the
// failing one may be locked already. The kill password is locked even when the run sets none.
std::vector<std::uint8_t> Commissioner::lockAreas() const {
    std::vector<std::uint8_t> areas = {proto::area::AccessPassword, proto::area::KillPassword,
                                       proto::area::Epc};
    if (settings_.run.lockUser) {
        areas.push_back(proto::area::User);
    }
    return areas;
}

std::optional<std::string> Commissioner::lockAll(const Bytes& epc, std::uint8_t level,
                                                 std::uint32_t password) {
    for (const std::uint8_t area : lockAreas()) {
        if (const CallResult r = tags_.lock(epc, area, level, password); !r.ok()) {
            return std::string("locking its ") + areaName(area) +
                   (level == proto::level::PermaSecured ? " for good: " : ": ") + r.text();
        }
    }
    return std::nullopt;
}

// Writes the words a bank holds back into it: no change to the tag, and the answer says whether
// the bank can be written so.
CallResult Commissioner::writeBack(const Bytes& epc, std::uint8_t bank, std::uint8_t word,
                                   std::uint32_t password) {
    Bytes words;
    // If the read fails, its result is returned in place of the write's, and the caller judges
    // that.
    if (const CallResult r = tags_.read(epc, bank, word, 1, 0, words); !r.ok()) {
        return r;
    }
    return tags_.write(epc, bank, word, words, password);
}

// Sets the passwords, locks, proves the lock by what the tag refuses, and makes it permanent last.
// Gives a reason on failure or nothing. On a resumed tag some of this may be done already, so what
// can still be read decides where to begin.
std::optional<std::string> Commissioner::lock(const Bytes& epc, bool resumed) {
    const std::uint32_t password = settings_.accessPassword.value_or(0);
    bool writePassword = true;
    Bytes words;
    if (resumed) {
        // An earlier attempt may have written the password, or locked it already.
        const CallResult r = tags_.read(epc, proto::bank::Reserved, proto::kAccessPasswordWord,
                                        proto::kPasswordWords, 0, words);
        if (r.ok()) {
            // Zero counts as no password set yet. If the run's is 0x11223344, a tag showing 0 gets
            // it written, one showing 0x11223344 skips the write, and one showing another value is
            // refused and left as it is.
            const std::uint32_t now = u32(words, 0);
            if (now != 0 && now != password) {
                return std::string("the tag has an access password that is not the run's");
            }
            writePassword = now == 0;
        } else if (r.result == proto::status::TagError && settings_.run.permalock) {
            // The password is out of reach for good: the earlier attempt came as far as the
            // permanent locks, which are set again (the same bits succeed) and checked.
            if (auto why = lockAll(epc, proto::level::PermaSecured, password)) {
                return why;
            }
            return checkPermanent(epc, password);
        } else if (r.result == proto::status::AccessPasswordError ||
                   r.result == proto::status::TagError) {
            // The password area is locked already, so the password is not written again. Whether
            // it is the run's own shows further down, when both passwords are read with it.
            writePassword = false;
        } else {
            return "reading its access password: " + r.text();
        }
    }
    if (writePassword) {
        // Sent with password 0, since this branch is taken only for a tag that is fresh or still
        // shows a zero password.
        if (const CallResult r = tags_.write(epc, proto::bank::Reserved, proto::kAccessPasswordWord,
                                             bytesOfPassword(password), 0);
            !r.ok()) {
            return "writing the access password: " + r.text();
        }
    }
    // With the access password: after a lock of an earlier attempt it is writable only so.
    if (settings_.killPassword) {
        if (const CallResult r = tags_.write(epc, proto::bank::Reserved, proto::kKillPasswordWord,
                                             bytesOfPassword(*settings_.killPassword), password);
            !r.ok()) {
            return "writing the kill password: " + r.text();
        }
    }
    // Locked first so that the passwords can still be read back with the password: a
    // permanent lock leaves them readable by no one.
    if (auto why = lockAll(epc, proto::level::Secured, password)) {
        return why;
    }
    // What can be read to check: the password is out of reach without it, and is what was
    // written with it.
    const CallResult without = tags_.read(epc, proto::bank::Reserved, proto::kAccessPasswordWord,
                                          proto::kPasswordWords, 0, words);
    if (without.ok()) {
        return std::string("its access password can still be read without it");
    }
    // Here a refusal is the result wanted. Another error, such as a tag that no longer answers,
    // says nothing about the lock and is reported as a failed check.
    if (without.result != proto::status::AccessPasswordError &&
        without.result != proto::status::TagError) {
        return "checking the lock: " + without.text();
    }
    // One read fetches both passwords, the kill password first.
    const CallResult with = tags_.read(epc, proto::bank::Reserved, proto::kKillPasswordWord,
                                       2 * proto::kPasswordWords, password, words);
    if (!with.ok()) {
        return "reading its passwords with the access password: " + with.text();
    }
    // The same product means two things: in the read above it is a count of words, for two
    // passwords, and here an offset in bytes, past one. With passwords of 2 words, 4 words are
    // read and the access password begins at byte 4.
    if (u32(words, 2 * proto::kPasswordWords) != password) {
        return std::string("the access password read back is not the one written");
    }
    if (settings_.killPassword && u32(words, 0) != *settings_.killPassword) {
        return std::string("the kill password read back is not the one written");
    }
    // Tried without the password, so the write should be refused. Should the tag accept it, its
    // contents stay the same, because the word written is the one just read.
    if (settings_.run.lockUser) {
        const CallResult user = writeBack(epc, proto::bank::User, 0, 0);
        if (user.ok()) {
            return std::string("its user bank can still be written without the access password");
        }
        if (user.result != proto::status::AccessPasswordError) {
            return "checking the user bank's lock: " + user.text();
        }
    }
    if (!settings_.run.permalock) {
        return std::nullopt;
    }
    // Comes last because a permanent lock cannot be undone: by now the passwords have been read
    // back and the ordinary lock has been tried.
    if (auto why = lockAll(epc, proto::level::PermaSecured, password)) {
        return why;
    }
    return checkPermanent(epc, password);
}

// Permanent: not even the access password opens a locked field, so the tag answers a tag error
// where a lock alone would let it read or write.
std::optional<std::string> Commissioner::checkPermanent(const Bytes& epc, std::uint32_t password) {
    // Judges a write made with the right password: success means the lock is not permanent, a tag
    // error is the answer wanted, and any other error leaves the question open and is reported.
    const auto permanent = [](const CallResult& r, const char* what) -> std::optional<std::string> {
        if (r.ok()) {
            return std::string(what) + " can still be changed with the access password: the lock "
                                       "is not permanent";
        }
        if (r.result != proto::status::TagError) {
            return std::string("checking the permanent lock of ") + what + ": " + r.text();
        }
        return std::nullopt;
    };
    Bytes words;
    // The password is tested by reading, since its lock bars reads as well. The EPC and user banks
    // stay readable when locked, so they need the write of writeBack().
    if (const CallResult r = tags_.read(epc, proto::bank::Reserved, proto::kAccessPasswordWord,
                                        proto::kPasswordWords, password, words);
        r.ok()) {
        return std::string("its access password can still be read with it: the lock is not "
                           "permanent");
    } else if (r.result != proto::status::TagError) {
        return "checking the permanent lock of its access password: " + r.text();
    }
    if (auto why = permanent(writeBack(epc, proto::bank::Epc, proto::kEpcFirstWord, password),
                             "its EPC bank")) {
        return why;
    }
    if (settings_.run.lockUser) {
        if (auto why = permanent(writeBack(epc, proto::bank::User, 0, password), "its user bank")) {
            return why;
        }
    }
    return std::nullopt;
}

// Finds out after a failure which EPC the tag holds now. It refills field_, and whatever it cannot
// settle stays unknown, so that no serial is released on a guess.
Commissioner::Holds Commissioner::probe(const Found& tag, const Bytes& epc) {
    Holds h;
    if (!tags_.inventory(field_).ok()) {
        return h;
    }
    Bytes tid;
    // The new EPC is looked for first. If it is in the field but on a tag with another TID, that
    // TID is kept and the old EPC is not looked for.
    if (contains(field_, epc)) {
        if (tags_.read(epc, proto::bank::Tid, 0, kTidWords, 0, tid).ok()) {
            if (hex(tid) == tag.tid) {
                h.holds = hex(epc);
            } else {
                h.otherTid = hex(tid);
            }
        }
        return h;
    }
    // The old EPC must be there exactly once: with two tags carrying it, a TID read could be
    // answered by either. The TID must then match as well.
    if (std::ranges::count(field_, tag.epc) == 1 &&
        tags_.read(tag.epc, proto::bank::Tid, 0, kTidWords, 0, tid).ok() && hex(tid) == tag.tid) {
        h.holds = tag.epcHex;
    }
    return h;
}

// Journals and announces a tag's failure. It returns true once that is in the journal, because a
// bad tag does not end the run.
bool Commissioner::failed(std::uint64_t serial, const Found& tag, const Bytes& epc,
                          const std::string& what, const Holds& holds) {
    Event e = tagEvent(Step::Failed, serial, tag.tid, epc, what);
    e.holds = holds.holds;
    if (!log(e)) {
        return false;
    }
    if (hooks_.note) {
        hooks_.note(
            "serial " + std::to_string(serial) + ", tag " + tag.tid + ": " + what +
            "; the tag holds " +
            (holds.holds == kHoldsUnknown ? std::string("? (it did not answer)") : holds.holds));
    }
    lastSaid_.clear();
    // The EPC is already in use on another tag, so the serial is retired under that tag's TID;
    // giving it out again would put the same EPC on two tags.
    if (!holds.otherTid.empty()) {
        return log(tagEvent(Step::Retired, serial, holds.otherTid, epc,
                            "its EPC is on tag " + holds.otherTid + ", not on tag " + tag.tid));
    }
    return true;
}

} // namespace vq::commission
