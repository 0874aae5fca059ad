#include "json_output.h"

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
