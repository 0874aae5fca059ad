/*
 * Builds one-line JSON by joining text. The field methods of JsonObject end in raw(), which adds
 * the comma, the quoted name and the value, and str() puts the braces round the result. The free
 * functions write the fields shared by several commands through the same object, or join strings
 * into arrays.
 */
#include "json_output.h"

#include "driver/port_map.h"
#include "protocol/hex.h"
#include "reads/json_text.h"

namespace vq::cli {

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
    return raw(name, reads::jsonString(value));
}

JsonObject& JsonObject::flag(std::string_view name, bool value) {
    return raw(name, value ? "true" : "false");
}

JsonObject& JsonObject::null(std::string_view name) {
    return raw(name, "null");
}

// json is appended unchecked, so the caller must pass valid JSON; plain strings go through text(),
// which quotes them. A repeated name is written twice.
JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
    if (!fields_.empty()) {
        fields_ += ',';
    }
    reads::appendJsonString(fields_, name);
    fields_ += ':';
    fields_ += json;
    return *this;
}

std::string JsonObject::str() const {
    return "{" + fields_ + "}";
}

std::string deviceOf(int com) {
    const auto entry = ports::resolveCom(com);
    return entry ? entry->device : std::string();
}

// All four fields are written in both cases, so a consumer finds the same keys whether or not the
// device is known.
void portFields(JsonObject& json, int com) {
    json.number("port", com);
    const std::string device = deviceOf(com);
    if (device.empty()) {
        json.null("device").raw("by_id", "[]").raw("by_path", "[]");
        return;
    }
    const ports::StableNames names = ports::stableNames(device);
    json.text("device", device)
        .raw("by_id", jsonStrings(names.byId))
        .raw("by_path", jsonStrings(names.byPath));
}

void resultFields(JsonObject& json, std::int32_t result, const std::string& text,
                  const std::string& detail) {
    // Only the low byte of the result is shown: -1 becomes the byte 255.
    json.text("result", proto::hexByte(static_cast<std::uint8_t>(result & 0xFF)))
        .text("text", text);
    if (!detail.empty()) {
        json.text("detail", detail);
    }
}

std::string jsonStrings(const std::vector<std::string>& texts) {
    std::vector<std::string> values;
    values.reserve(texts.size());
    for (const std::string& t : texts) {
        values.push_back(reads::jsonString(t));
    }
    return jsonArray(values);
}

std::string jsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "" : ",") + values[i];
    }
    return out + "]";
}

} // namespace vq::cli
