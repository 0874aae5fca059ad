// The JSON that the verbs print with --json: one object, its fields in the order written.
// docs/json.md names every field of every verb.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq::cli {

class JsonObject {
public:
    JsonObject& text(std::string_view name, std::string_view value);
    template <std::integral Number>
    requires(!std::same_as<Number, bool>) JsonObject& number(std::string_view name, Number value) {
        return raw(name, std::to_string(value));
    }
    JsonObject& flag(std::string_view name, bool value);
    JsonObject& null(std::string_view name);
    // A value already in JSON: a number written as text, an array, an object.
    JsonObject& raw(std::string_view name, std::string_view json);

    // The object, braces included, on one line.
    std::string str() const;

private:
    std::string fields_;
};

// "port", "device", "by_id", "by_path": the COM number, the device it stands for (null when the
// driver knows none) and the stable names udev made for that device ([] when none), the fields
// with which every verb's JSON names a port.
void portFields(JsonObject& json, int com);
// The device a COM number stands for, "" when none is known.
std::string deviceOf(int com);

// "result", "text" and, when there is one, "detail": a driver result as every verb's JSON
// writes it, the code as "0x30" and the tool's text of it.
void resultFields(JsonObject& json, std::int32_t result, const std::string& text,
                  const std::string& detail);

// ["a","b"]: strings as a JSON array.
std::string jsonStrings(const std::vector<std::string>& texts);
// [v1,v2]: values already in JSON as an array.
std::string jsonArray(const std::vector<std::string>& values);

} // namespace vq::cli
