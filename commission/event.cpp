/*
 * Converts journal events to JSON lines and back, with kSteps giving the step names for both
 * directions. Writing leaves out optional fields that are empty or false, and reading takes their
 * absence as just that. Reading gathers the fields in one pass, whatever their order, and only
 * then checks what the step requires: settings for a run line; serial, EPC and TID for the others.
 * Both readers share one implementation, which fills an Event the caller may use again.
 */
#include "commission/event.h"

#include "commission/json_line.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vq::commission {

namespace {

// These names are what journals hold on disk: with one changed, lines already written under the
// old name are refused as an unknown step. A new Step needs its entry here to be readable again.
constexpr std::array<std::pair<Step, std::string_view>, 8> kSteps{{
    {Step::Run, "run"},
    {Step::Writing, "writing"},
    {Step::Written, "written"},
    {Step::Verified, "verified"},
    {Step::Done, "done"},
    {Step::Failed, "failed"},
    {Step::Released, "released"},
    {Step::Retired, "retired"},
}};

// Upper-case hex of whole bytes, as the journal writes it.
bool isHexText(std::string_view text) {
    // Built at compile time and indexed by the byte's unsigned value, as a negative char would
    // index outside the table.
    static constexpr auto kHexDigit = [] {
        std::array<bool, 256> t{};
        for (const char c : std::string_view("0123456789ABCDEF")) {
            t[static_cast<unsigned char>(c)] = true;
        }
        return t;
    }();
    // Empty text fails as well: "3A" passes, "3a" and "3A0" do not.
    return !text.empty() && text.size() % 2 == 0 && std::ranges::all_of(text, [](char c) {
        return kHexDigit[static_cast<unsigned char>(c)];
    });
}

} // namespace

std::string_view stepName(Step step) {
    for (const auto& [s, name] : kSteps) {
        if (s == step) {
            return name;
        }
    }
    // Not a name in kSteps, so a line written with it cannot be read back.
    return "?";
}

std::string toJsonLine(const Event& event) {
    JsonObject o;
    o.addText("time", event.time).addText("step", stepName(event.step));
    if (event.step == Step::Run) {
        o.addText("result", event.result);
        if (event.run) {
            // JSON integers are signed here: a number must stay within 2^63 - 1, or it turns
            // negative and the reader refuses the line.
            o.addText("template", event.run->tagTemplate)
                .addInteger("serial_start", static_cast<std::int64_t>(event.run->serialStart))
                .addInteger("count", static_cast<std::int64_t>(event.run->count))
                .addBoolean("lock", event.run->lock);
            // Only when set: the journals of runs before these options read the same.
            if (event.run->lockUser) {
                o.addBoolean("lock_user", true);
            }
            if (event.run->permalock) {
                o.addBoolean("permalock", true);
            }
            // Left out when empty, since the reader refuses a user_data that is present but empty.
            if (!event.run->userData.empty()) {
                o.addText("user_data", event.run->userData);
            }
        }
        return o.line();
    }
    o.addInteger("serial", static_cast<std::int64_t>(event.serial))
        .addText("epc", event.epc)
        .addText("tid", event.tid)
        .addText("result", event.result);
    if (!event.oldEpc.empty()) {
        o.addText("old_epc", event.oldEpc);
    }
    if (!event.holds.empty()) {
        o.addText("holds", event.holds);
    }
    return o.line();
}

std::variant<Event, std::string> eventFromJsonLine(std::string_view line) {
    FlatObject scratch;
    Event e;
    if (auto why = eventFromJsonLine(line, scratch, e)) {
        return std::move(*why);
    }
    return e;
}

// Use e only when nothing is returned. A refusal up to the step look-up leaves its old content, a
// later one leaves it partly filled.
std::optional<std::string> eventFromJsonLine(std::string_view line, FlatObject& scratch, Event& e) {
    if (!scratch.parse(line)) {
        return std::string("not one JSON object");
    }
    // One pass over the fields, each to where it belongs; a field of another kind than its key
    // wants counts as missing, as it does for FlatObject's look-ups.
    using Kind = FlatObject::Field::Kind;
    // The views point at text held by the parser or the line, so what is kept is copied into e
    // before returning. Optionals tell a missing field from an empty one.
    std::optional<std::string_view> step, time, result, tagTemplate, userData, epc, tid, old, holds;
    std::optional<std::int64_t> serial, start, total;
    std::optional<bool> lock, lockUser, permalock;
    // Unknown keys are passed over. Should a key come twice, its last value of the right kind
    // counts.
    for (const FlatObject::Field& f : scratch.fields()) {
        const auto text = [&f](std::optional<std::string_view>& into) {
            if (f.kind == Kind::Text) {
                into = f.text;
            }
        };
        const auto integer = [&f](std::optional<std::int64_t>& into) {
            if (f.kind == Kind::Integer) {
                into = f.integer;
            }
        };
        if (f.key == "step") {
            text(step);
        } else if (f.key == "time") {
            text(time);
        } else if (f.key == "result") {
            text(result);
        } else if (f.key == "serial") {
            integer(serial);
        } else if (f.key == "epc") {
            text(epc);
        } else if (f.key == "tid") {
            text(tid);
        } else if (f.key == "old_epc") {
            text(old);
        } else if (f.key == "holds") {
            text(holds);
        } else if (f.key == "template") {
            text(tagTemplate);
        } else if (f.key == "user_data") {
            text(userData);
        } else if (f.key == "serial_start") {
            integer(start);
        } else if (f.key == "count") {
            integer(total);
        } else if (f.key == "lock" && f.kind == Kind::Boolean) {
            lock = f.boolean;
        } else if (f.key == "lock_user" && f.kind == Kind::Boolean) {
            lockUser = f.boolean;
        } else if (f.key == "permalock" && f.kind == Kind::Boolean) {
            permalock = f.boolean;
        }
    }
    if (!step || !time || !result) {
        return std::string("no \"step\", \"time\" or \"result\"");
    }
    const auto known = std::ranges::find(kSteps, *step, &std::pair<Step, std::string_view>::second);
    if (known == kSteps.end()) {
        return "unknown step \"" + std::string(*step) + "\"";
    }
    // Assigned, not built: the strings of an event used again keep their room.
    e.step = known->first;
    e.time.assign(*time);
    e.result.assign(*result);
    // Cleared because e may still hold the line before: otherwise the old_epc of a "writing" line
    // would show up in the "done" line after it.
    e.serial = 0;
    e.epc.clear();
    e.tid.clear();
    e.oldEpc.clear();
    e.holds.clear();
    e.run.reset();
    // A negative number counts as missing; cast directly, -1 would become 2^64 - 1. Zero passes.
    const auto count = [](std::optional<std::int64_t> n) -> std::optional<std::uint64_t> {
        if (!n || *n < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(*n);
    };
    if (e.step == Step::Run) {
        if (!tagTemplate || !count(start) || !count(total) || !lock) {
            return std::string("a run line without its template, serial_start, count and lock");
        }
        // Filled by position, in the order RunSettings declares its fields; the empty braces are
        // userData, set below. Swapping two of the booleans would still compile.
        e.run = RunSettings{std::string(*tagTemplate),
                            *count(start),
                            *count(total),
                            *lock,
                            {},
                            lockUser.value_or(false),
                            permalock.value_or(false)};
        if (userData) {
            // One 16-bit word is four hex digits: "12AB" passes, while "12" is whole bytes but
            // half a word and is refused.
            if (userData->empty() || userData->size() % 4 != 0 || !isHexText(*userData)) {
                return std::string("a run line whose user_data is no words of hex");
            }
            e.run->userData = *userData;
        }
        return std::nullopt;
    }
    if (!count(serial) || !epc || !tid || !isHexText(*epc) || !isHexText(*tid)) {
        return std::string("a tag event without its serial, EPC and TID");
    }
    e.serial = *count(serial);
    e.epc.assign(*epc);
    e.tid.assign(*tid);
    if (old) {
        e.oldEpc.assign(*old);
    }
    // Taken as it stands, without the hex check, because it may also be kHoldsUnknown.
    if (holds) {
        e.holds.assign(*holds);
    }
    // Only this step insists on the old EPC; the other tag events may carry none.
    if (e.step == Step::Writing && !isHexText(e.oldEpc)) {
        return std::string("a writing line without the EPC the tag held");
    }
    return std::nullopt;
}

} // namespace vq::commission
