#include "commission/event.h"

#include "commission/json_line.h"
#include "protocol/hex.h"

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

bool isHexText(const std::string& text) {
    return !text.empty() && proto::parseHex(text).has_value() &&
           proto::toHex(*proto::parseHex(text)) == text;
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
    const auto o = JsonObject::parse(line);
    if (!o) {
        return std::string("not one JSON object");
    }
    Event e;
    const std::string* step = o->text("step");
    const std::string* time = o->text("time");
    const std::string* result = o->text("result");
    if (step == nullptr || time == nullptr || result == nullptr) {
        return std::string("no \"step\", \"time\" or \"result\"");
    }
    const auto known = std::ranges::find(kSteps, *step, &std::pair<Step, std::string_view>::second);
    if (known == kSteps.end()) {
        return "unknown step \"" + *step + "\"";
    }
    e.step = known->first;
    e.time = *time;
    e.result = *result;
    const auto count = [&](std::string_view key) -> std::optional<std::uint64_t> {
        const auto n = o->integer(key);
        if (!n || *n < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(*n);
    };
    if (e.step == Step::Run) {
        const std::string* tagTemplate = o->text("template");
        const auto start = count("serial_start");
        const auto total = count("count");
        const auto lock = o->boolean("lock");
        if (tagTemplate == nullptr || !start || !total || !lock) {
            return std::string("a run line without its template, serial_start, count and lock");
        }
        e.run = RunSettings{*tagTemplate, *start, *total, *lock, {}};
        if (const std::string* userData = o->text("user_data")) {
            if (userData->empty() || userData->size() % 4 != 0 || !isHexText(*userData)) {
                return std::string("a run line whose user_data is no words of hex");
            }
            e.run->userData = *userData;
        }
        return e;
    }
    const auto serial = count("serial");
    const std::string* epc = o->text("epc");
    const std::string* tid = o->text("tid");
    if (!serial || epc == nullptr || tid == nullptr || !isHexText(*epc) || !isHexText(*tid)) {
        return std::string("a tag event without its serial, EPC and TID");
    }
    e.serial = *serial;
    e.epc = *epc;
    e.tid = *tid;
    if (const std::string* old = o->text("old_epc")) {
        e.oldEpc = *old;
    }
    if (const std::string* holds = o->text("holds")) {
        e.holds = *holds;
    }
    if (e.step == Step::Writing && !isHexText(e.oldEpc)) {
        return std::string("a writing line without the EPC the tag held");
    }
    return e;
}

} // namespace vq::commission
