#include "commission/event.h"

#include "commission/json_line.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vq::commission {

namespace {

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
    return !text.empty() && text.size() % 2 == 0 && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    });
}

} // namespace

std::string_view stepName(Step step) {
    for (const auto& [s, name] : kSteps) {
        if (s == step) {
            return name;
        }
    }
    return "?";
}

std::string toJsonLine(const Event& event) {
    JsonObject o;
    o.addText("time", event.time).addText("step", stepName(event.step));
    if (event.step == Step::Run) {
        o.addText("result", event.result);
        if (event.run) {
            o.addText("template", event.run->tagTemplate)
                .addInteger("serial_start", static_cast<std::int64_t>(event.run->serialStart))
                .addInteger("count", static_cast<std::int64_t>(event.run->count))
                .addBoolean("lock", event.run->lock);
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

std::optional<std::string> eventFromJsonLine(std::string_view line, FlatObject& scratch, Event& e) {
    FlatObject& o = scratch;
    if (!o.parse(line)) {
        return std::string("not one JSON object");
    }
    const auto step = o.text("step");
    const auto time = o.text("time");
    const auto result = o.text("result");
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
    e.serial = 0;
    e.epc.clear();
    e.tid.clear();
    e.oldEpc.clear();
    e.holds.clear();
    e.run.reset();
    const auto count = [&](std::string_view key) -> std::optional<std::uint64_t> {
        const auto n = o.integer(key);
        if (!n || *n < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(*n);
    };
    if (e.step == Step::Run) {
        const auto tagTemplate = o.text("template");
        const auto start = count("serial_start");
        const auto total = count("count");
        const auto lock = o.boolean("lock");
        if (!tagTemplate || !start || !total || !lock) {
            return std::string("a run line without its template, serial_start, count and lock");
        }
        e.run = RunSettings{std::string(*tagTemplate), *start, *total, *lock, {}};
        if (const auto userData = o.text("user_data")) {
            if (userData->empty() || userData->size() % 4 != 0 || !isHexText(*userData)) {
                return std::string("a run line whose user_data is no words of hex");
            }
            e.run->userData = *userData;
        }
        return std::nullopt;
    }
    const auto serial = count("serial");
    const auto epc = o.text("epc");
    const auto tid = o.text("tid");
    if (!serial || !epc || !tid || !isHexText(*epc) || !isHexText(*tid)) {
        return std::string("a tag event without its serial, EPC and TID");
    }
    e.serial = *serial;
    e.epc.assign(*epc);
    e.tid.assign(*tid);
    if (const auto old = o.text("old_epc")) {
        e.oldEpc.assign(*old);
    }
    if (const auto holds = o.text("holds")) {
        e.holds.assign(*holds);
    }
    if (e.step == Step::Writing && !isHexText(e.oldEpc)) {
        return std::string("a writing line without the EPC the tag held");
    }
    return std::nullopt;
}

} // namespace vq::commission
