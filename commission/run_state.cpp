/*
 * Replays journal events into one slot per serial and answers from those slots what to do with a
 * tag and which serial comes next. The slots hold offsets into one byte buffer of texts, and two
 * hash tables lead from a TID or a done EPC back to a slot. `apply` is the one method that changes
 * a serial's state, and it trusts the order of events; `refuses` is the check to make before it.
 * The tables hash the text a slot points to now, so an entry must be taken out before its slot's
 * text changes.
 */
#include "commission/run_state.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>
#include <limits>
#include <stdexcept>

namespace vq::commission {

namespace {

constexpr std::uint8_t kBytes = 0; // upper-case hex kept as its bytes
constexpr std::uint8_t kRaw = 1;   // any other text, as it is
// The kind byte and the four length bytes in front of each text.
constexpr std::size_t kEntryHead = 5;
// Serials made room for up front at most (an index's table is filled when made, so it costs;
// the records' room costs only once used).
constexpr std::uint64_t kMostIndexed = 1U << 21;

// The value of an upper-case hex digit, or -1: a table, since every journal line goes through it.
constexpr auto kNibbles = [] {
    std::array<std::int8_t, 256> t{};
    // Lower-case digits stay at -1 too: `textAt` writes upper case only, so a packed "ab" would
    // come back as "AB".
    t.fill(-1);
    for (int c = 0; c < 10; ++c) {
        t['0' + c] = static_cast<std::int8_t>(c);
    }
    for (int c = 0; c < 6; ++c) {
        t['A' + c] = static_cast<std::int8_t>(10 + c);
    }
    return t;
}();

int nibble(char c) {
    return kNibbles[static_cast<unsigned char>(c)];
}

// Whether a text can be kept as bytes and come back unchanged: "3F" can, "3F0" and the empty text
// cannot and are kept raw.
bool isPackable(std::string_view text) {
    return !text.empty() && text.size() % 2 == 0 &&
           std::ranges::all_of(text, [](char c) { return nibble(c) >= 0; });
}

// Needs a packable text, since a nibble of -1 would spoil the byte. "3F" gives 3 << 4 | 15, which
// is 63.
std::uint8_t byteAt(std::string_view hex, std::size_t i) {
    return static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
}

// The 64-bit FNV-1a hash: xor first, then multiply, with the product wrapping at 64 bits.
struct Fnv {
    std::uint64_t h = 14695981039346656037ULL;
    void add(std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ULL;
    }
};

} // namespace

RunState::RunState(std::uint64_t serialStart, std::uint64_t count)
    : start_(serialStart), count_(count) {
    byTid_.field = &Slot::tid;
    doneEpcs_.field = &Slot::epc;
    texts_.assign(kEntryHead, 0); // offset 0: the empty text
    // The empty text has to be raw: `textIs` reports no match for a packed entry of length 0, so a
    // fresh slot would not equal an empty TID.
    texts_[0] = kRaw;
    const std::uint64_t expected = std::min(count, kMostIndexed);
    slots_.reserve(expected);
    // Room for two texts a serial, 12 bytes each when packed (24 hex digits). For 1000 serials
    // that is 1000 * 2 * 17 + 5 = 34005 bytes; longer texts just make the buffer grow.
    texts_.reserve(expected * 2 * (kEntryHead + 12) + kEntryHead);
}

// Returns the offset of the text, appending it unless the entry at `now` already says the same.
// Entries are neither changed nor removed, so offsets held by other slots stay good; a replaced
// text simply remains in the buffer.
std::uint32_t RunState::store(std::string_view text, std::uint32_t now) {
    if (textIs(now, text)) {
        return now; // the steps of one tag name the same TID and EPC: kept once
    }
    if (text.empty()) {
        return 0;
    }
    const bool packed = isPackable(text);
    const std::size_t length = packed ? text.size() / 2 : text.size();
    // Offsets are kept in 32 bits, so the buffer must end before they would wrap and point into
    // another entry.
    if (texts_.size() + kEntryHead + length > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("commissioning state: too many serials");
    }
    const auto at = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(packed ? kBytes : kRaw);
    const auto n = static_cast<std::uint32_t>(length);
    // The length goes in low byte first, the order `lengthAt` reads: 300 is stored as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        texts_.push_back(static_cast<std::uint8_t>(n >> shift));
    }
    for (std::size_t i = 0; i < length; ++i) {
        texts_.push_back(packed ? byteAt(text, i) : static_cast<std::uint8_t>(text[i]));
    }
    return at;
}

namespace {

std::uint32_t lengthAt(const std::vector<std::uint8_t>& texts, std::uint32_t at) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        n |= static_cast<std::uint32_t>(texts[at + 1 + i]) << (8 * i);
    }
    return n;
}

} // namespace

// Compares without unpacking the entry. A lower-case digit gives a nibble of -1 and so no match,
// which agrees with `store`, where such a text is raw.
bool RunState::textIs(std::uint32_t at, std::string_view text) const {
    const std::uint32_t n = lengthAt(texts_, at);
    const std::uint8_t* bytes = texts_.data() + at + kEntryHead;
    if (texts_[at] == kRaw) {
        return text.size() == n && std::equal(text.begin(), text.end(), bytes);
    }
    if (text.size() != 2 * static_cast<std::size_t>(n)) {
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const int hi = nibble(text[2 * i]);
        const int lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0 || (hi << 4 | lo) != bytes[i]) {
            return false;
        }
    }
    return n > 0;
}

std::string RunState::textAt(std::uint32_t at) const {
    const std::uint32_t n = lengthAt(texts_, at);
    const std::uint8_t* bytes = texts_.data() + at + kEntryHead;
    if (texts_[at] == kRaw) {
        return {reinterpret_cast<const char*>(bytes), n};
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * static_cast<std::size_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

// Must give the same value as `hashAt` for the same text: the kind byte first, then the bytes as
// stored. If only one of the two changes, lookups start probing at the wrong place and miss
// entries.
std::uint64_t RunState::hashOf(std::string_view text) const {
    Fnv f;
    if (isPackable(text)) {
        f.add(kBytes);
        for (std::size_t i = 0; i < text.size() / 2; ++i) {
            f.add(byteAt(text, i));
        }
    } else {
        f.add(kRaw);
        for (char c : text) {
            f.add(static_cast<std::uint8_t>(c));
        }
    }
    return f.h;
}

std::uint64_t RunState::hashAt(std::uint32_t at) const {
    Fnv f;
    f.add(texts_[at]);
    const std::uint32_t n = lengthAt(texts_, at);
    for (std::uint32_t i = 0; i < n; ++i) {
        f.add(texts_[at + kEntryHead + i]);
    }
    return f.h;
}

// Null for a serial before the first or past the highest one given; callers treat that as free.
// The test against start_ comes first because the unsigned subtraction would wrap.
const RunState::Slot* RunState::slotOf(std::uint64_t serial) const {
    if (serial < start_ || serial - start_ >= slots_.size()) {
        return nullptr;
    }
    return &slots_[serial - start_];
}

// Grows the slots up to this serial, with free ones in any gap: with a start of 1000, serial 1005
// gives index 5 and six slots. Growing may move the slots, so no reference to one may be held
// across this call.
std::uint32_t RunState::indexOf(std::uint64_t serial) {
    // The limit keeps the highest index + 1 at 0xFFFFFFFE, one below the kGone mark of the tables.
    if (serial < start_ || serial - start_ >= kMostSerials) {
        throw std::out_of_range("serial " + std::to_string(serial) + " is not one of the run's");
    }
    const std::uint64_t index = serial - start_;
    if (index >= slots_.size()) {
        slots_.resize(index + 1);
    }
    return static_cast<std::uint32_t>(index);
}

// Linear probing from the hash. The walk ends because `put` keeps at least half of the table
// empty, and the mask works because the table's size is a power of two.
std::optional<std::uint32_t> RunState::Index::find(const RunState& s, std::string_view text) const {
    if (table_.empty()) {
        return std::nullopt;
    }
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = s.hashOf(text) & mask;; i = (i + 1) & mask) {
        const std::uint32_t v = table_[i];
        if (v == kEmpty) {
            return std::nullopt;
        }
        // The mark must be tested first: it is no slot number, and v - 1 would index far outside
        // the slots.
        if (v != kGone && s.textIs(s.slots_[v - 1].*field, text)) {
            return v - 1;
        }
    }
}

std::optional<std::uint32_t> RunState::Index::put(const RunState& s, std::uint32_t slot) {
    // Keeps the table at most half full, counting kGone marks, which lengthen the walks as entries
    // do. With 16 places and 8 entries the ninth gives 18 > 16, and the new size is bit_ceil(9 *
    // 4) = 64.
    if ((used_ + 1) * 2 > table_.size()) {
        rehash(s, std::max<std::size_t>(16, std::bit_ceil((entries_ + 1) * 4)));
    }
    const std::uint32_t text = s.slots_[slot].*field;
    // Whole entries are compared, head included. That is enough because a text has just one stored
    // form, packed or raw. The views stay valid since nothing is appended to texts_ here.
    const std::string_view mine(reinterpret_cast<const char*>(s.texts_.data() + text),
                                kEntryHead + lengthAt(s.texts_, text));
    const std::size_t mask = table_.size() - 1;
    std::optional<std::size_t> gone;
    for (std::size_t i = s.hashAt(text) & mask;; i = (i + 1) & mask) {
        const std::uint32_t v = table_[i];
        if (v == kEmpty) {
            table_[gone.value_or(i)] = slot + 1;
            ++entries_;
            // A reused mark was already counted in used_.
            used_ += gone ? 0 : 1;
            return std::nullopt;
        }
        if (v == kGone) {
            // The first mark is only remembered. The walk must go on to an empty place, as the
            // same text may stand further along and would otherwise be entered twice.
            gone = gone.value_or(i);
            continue;
        }
        const std::uint32_t theirs = s.slots_[v - 1].*field;
        const std::string_view other(reinterpret_cast<const char*>(s.texts_.data() + theirs),
                                     kEntryHead + lengthAt(s.texts_, theirs));
        if (other == mine) {
            // The new slot takes over the place of the old one, so neither count changes. The
            // caller has to clear the old slot's bound flag where it keeps one.
            table_[i] = slot + 1;
            return v - 1;
        }
    }
}

// Looks for the slot's own number, starting from the hash of its present text: call it before that
// text is replaced, or the walk starts elsewhere and the entry stays behind.
void RunState::Index::erase(const RunState& s, std::uint32_t slot) {
    if (table_.empty()) {
        return;
    }
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = s.hashAt(s.slots_[slot].*field) & mask;; i = (i + 1) & mask) {
        if (table_[i] == kEmpty) {
            return;
        }
        if (table_[i] == slot + 1) {
            // A mark, not kEmpty: an empty place would cut the walk short for entries that were
            // put beyond this one.
            table_[i] = kGone;
            --entries_;
            return;
        }
    }
}

// Makes the table large enough that this many entries leave it half empty: 1000 entries give 2048
// places. Asking for 0 makes no table.
void RunState::Index::reserve(const RunState& s, std::size_t entries) {
    if (entries * 2 > table_.size()) {
        rehash(s, std::bit_ceil(entries * 2));
    }
}

void RunState::Index::rehash(const RunState& s, std::size_t capacity) {
    std::vector<std::uint32_t> old = std::move(table_);
    table_.assign(capacity, kEmpty);
    // Both counts start at zero because `put` counts each entry again; the marks are dropped,
    // which is how their places are won back. The new capacity is at least twice the entries, so
    // `put` does not come back here.
    used_ = 0;
    entries_ = 0;
    for (const std::uint32_t v : old) {
        if (v != kEmpty && v != kGone) {
            put(s, v - 1);
        }
    }
}

// Takes one event into the state without checking that it may follow the earlier ones. A serial
// outside the range of `indexOf` throws, except for run and failed events, which return before it.
void RunState::apply(const Event& event) {
    if (event.step == Step::Run) {
        return;
    }
    // A failure counts against the tag, not the serial, whose slot keeps its state.
    if (event.step == Step::Failed) {
        ++failures_[event.tid];
        return;
    }
    const std::uint64_t serial = event.serial;
    const std::uint32_t index = indexOf(serial);
    // The reference holds to the end of the method: below here only texts_ and the tables grow,
    // not the slots.
    Slot& slot = slots_[index];
    if (slot.state == SerialState::Done) {
        // A done serial stays done: no later event is written for it.
        return;
    }
    // Its TID stays bound to it only while no later serial took that TID.
    const std::uint32_t oldTid = slot.tid;
    // This has to come before the slot gets its new TID, because `erase` finds the entry by the
    // old one.
    if (slot.bound && (event.step == Step::Retired || event.step == Step::Released ||
                       !textIs(oldTid, event.tid))) {
        byTid_.erase(*this, index);
        slot.bound = false;
    }
    SerialState state = SerialState::Free;
    switch (event.step) {
    case Step::Writing:
        state = SerialState::InDoubt;
        break;
    case Step::Written:
        state = SerialState::Written;
        break;
    case Step::Verified:
        state = SerialState::Verified;
        break;
    case Step::Done:
        state = SerialState::Done;
        break;
    case Step::Retired:
        state = SerialState::Retired;
        break;
    case Step::Released:
    case Step::Run:
    case Step::Failed:
        break;
    }
    // Taken out whatever the step, and put back below if the serial is still unfinished.
    unfinished_.erase(serial);
    if (state == SerialState::Free) {
        slot = Slot{};
        // Lets the search in `nextFreeSerial` go back: if it stood at 1010 and 1004 is released,
        // 1004 is the next serial offered.
        freeFrom_ = std::min(freeFrom_, serial);
        return;
    }
    slot.state = state;
    slot.tid = store(event.tid, slot.tid);
    slot.epc = store(event.epc, slot.epc);
    if (state == SerialState::InDoubt || state == SerialState::Written ||
        state == SerialState::Verified) {
        unfinished_.insert(serial);
    }
    if (state == SerialState::Retired) {
        // Counts events, not serials, and each one moves the run's end. A serial must therefore be
        // retired once only, which `refuses` checks.
        ++retired_;
    }
    if (state == SerialState::Done) {
        // The table is made at the first done serial, so a state without any does not pay for it.
        if (done_ == 0) {
            doneEpcs_.reserve(*this, std::min(count_, kMostIndexed));
        }
        // Needs the EPC stored above. A slot replaced here is of no interest, as this table only
        // answers whether an EPC is done.
        doneEpcs_.put(*this, index);
        ++done_;
    }
    if (state != SerialState::Retired && !slot.bound) {
        if (!byTid_.reserved) {
            byTid_.reserve(*this, std::min(count_, kMostIndexed));
            byTid_.reserved = true;
        }
        if (const auto replaced = byTid_.put(*this, index)) {
            // The older serial's entry was overwritten in the table, so its flag must say so too.
            slots_[*replaced].bound = false;
        }
        slot.bound = true;
    }
}

// Reads the state and changes nothing. A serial without a slot is judged as a free one with an
// empty TID. Most steps need one exact earlier state and the same TID; retiring only needs a
// serial that is neither done nor retired, whatever the TID.
std::optional<std::string> RunState::refuses(const Event& event, bool lock) const {
    if (event.step == Step::Run) {
        return std::nullopt;
    }
    const Slot* found = slotOf(event.serial);
    const Slot r = found != nullptr ? *found : Slot{};
    const bool sameTag = textIs(r.tid, event.tid);
    const auto after = [&](std::initializer_list<SerialState> states) {
        return std::ranges::find(states, r.state) != states.end();
    };
    const char* needs = nullptr;
    switch (event.step) {
    case Step::Writing:
        needs = after({SerialState::Free}) ? nullptr : "a serial that is free";
        break;
    case Step::Written:
    case Step::Released:
        needs =
            after({SerialState::InDoubt}) && sameTag ? nullptr : "its writing line for that TID";
        break;
    case Step::Verified:
        needs =
            after({SerialState::Written}) && sameTag ? nullptr : "its written line for that TID";
        break;
    case Step::Done:
        if (lock) {
            needs = after({SerialState::Verified}) && sameTag ? nullptr
                                                              : "its verified line for that TID";
        } else {
            needs = after({SerialState::Written}) && sameTag ? nullptr
                                                             : "its written line for that TID";
        }
        break;
    case Step::Failed:
        needs =
            after({SerialState::InDoubt, SerialState::Written, SerialState::Verified}) && sameTag
                ? nullptr
                : "its writing line for that TID";
        break;
    case Step::Retired:
        // The other way round from the cases above: being in one of these states is what refuses
        // the line.
        needs =
            after({SerialState::Done, SerialState::Retired}) ? "a serial not settled yet" : nullptr;
        break;
    case Step::Run:
        break;
    }
    if (needs == nullptr) {
        return std::nullopt;
    }
    return "a " + std::string(stepName(event.step)) + " line for serial " +
           std::to_string(event.serial) + " and TID " + event.tid + " needs " + needs;
}

// Looks the tag up by TID, then compares the EPC it holds now with the one its serial was given.
// For a written serial, the same EPC gives Verify and another gives Retire. A tag with three
// failures is skipped, bound or not.
Decision RunState::decide(const FieldTag& tag) const {
    const auto bound = byTid_.find(*this, tag.tid);
    if (!bound) {
        return {failuresOf(tag.tid) >= kMostFailuresPerTag ? Action::Skip : Action::New, {}};
    }
    const std::uint64_t serial = start_ + *bound;
    const Slot& r = slots_[*bound];
    if (r.state == SerialState::Done || failuresOf(tag.tid) >= kMostFailuresPerTag) {
        return {Action::Skip, serial};
    }
    const bool holdsIt = textIs(r.epc, tag.epc);
    switch (r.state) {
    case SerialState::InDoubt:
        return {holdsIt ? Action::ConfirmWrite : Action::Release, serial};
    case SerialState::Written:
        return {holdsIt ? Action::Verify : Action::Retire, serial};
    case SerialState::Verified:
        return {holdsIt ? Action::Lock : Action::Retire, serial};
    case SerialState::Free:
    case SerialState::Done:
    case SerialState::Retired:
        break;
    }
    // `apply` unbinds a serial that becomes free or retired, so a bound slot is in neither state.
    return {Action::New, {}};
}

// Walks over given serials to the first free one or the first without a slot, and remembers where
// it stopped although the method is const. It reserves nothing: until an event for that serial is
// applied, the same one is returned again.
std::optional<std::uint64_t> RunState::nextFreeSerial() const {
    // Every serial below freeFrom_ is given: the walk starts there, not at the first serial.
    std::uint64_t candidate = std::max(start_, freeFrom_);
    for (const Slot* slot = slotOf(candidate); slot != nullptr && slot->state != SerialState::Free;
         slot = slotOf(candidate)) {
        ++candidate;
    }
    freeFrom_ = candidate;
    if (!isRunSerial(candidate)) {
        return std::nullopt;
    }
    return candidate;
}

// With start 1000, count 100 and two retired serials, the run may give 1000 to 1101. The first
// test guards the subtractions from wrapping.
bool RunState::isRunSerial(std::uint64_t serial) const {
    return serial >= start_ && serial - start_ < count_ + retired_ &&
           serial - start_ < kMostSerials;
}

SerialRecord RunState::record(std::uint64_t serial) const {
    const Slot* slot = slotOf(serial);
    if (slot == nullptr || slot->state == SerialState::Free) {
        return {};
    }
    return {slot->state, textAt(slot->epc), textAt(slot->tid)};
}

bool RunState::isDoneEpc(const std::string& epc) const {
    return doneEpcs_.find(*this, epc).has_value();
}

int RunState::failuresOf(const std::string& tid) const {
    const auto it = failures_.find(tid);
    return it == failures_.end() ? 0 : it->second;
}

std::vector<std::uint64_t> RunState::unfinished() const {
    return {unfinished_.begin(), unfinished_.end()};
}

// Goes through all the slots, so it costs time in proportion to the highest serial given; the
// result is in ascending order.
std::vector<std::uint64_t> RunState::retired() const {
    std::vector<std::uint64_t> serials;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].state == SerialState::Retired) {
            serials.push_back(start_ + i);
        }
    }
    return serials;
}

} // namespace vq::commission
