// The JSON that the verbs print with --json: one object, its fields in the order written.
// docs/json.md names every field of every verb.
#pragma once

#include <concepts>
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

// ["a","b"]: strings as a JSON array.
std::string jsonStrings(const std::vector<std::string>& texts);
// [v1,v2]: values already in JSON as an array.
std::string jsonArray(const std::vector<std::string>& values);

} // namespace vq::cli
