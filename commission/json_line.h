// One flat JSON object on one line, the shape of every journal event: keys with string,
// integer or boolean values, nothing nested. The reader takes any text and refuses what is not
// exactly such an object, so a damaged line is found, never half read.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vq::commission {

using JsonValue = std::variant<std::string, std::int64_t, bool>;

// The reading side on its own, made to be kept and used again line after line: the fields of
// the last line parsed, as views into that line (or into buffers of its own for a string with
// escapes), so that reading a journal of millions of lines allocates nothing per line.
class FlatObject {
public:
    // False when `line` is not one flat object (surrounding blanks allowed), or names a key
    // twice. The views stay valid until the next parse and while `line` lives.
    bool parse(std::string_view line);

    std::optional<std::string_view> text(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;

    struct Field {
        std::string_view key;
        enum class Kind : std::uint8_t { Text, Integer, Boolean } kind = Kind::Text;
        std::string_view text;
        std::int64_t integer = 0;
        bool boolean = false;
    };
    const std::vector<Field>& fields() const { return fields_; }

private:
    const Field* find(std::string_view key) const;

    std::vector<Field> fields_;
    // One buffer per string with escapes, kept for reuse; a deque, so that adding one never moves
    // the others that earlier fields view.
    std::deque<std::string> unescaped_;
};

class JsonObject {
public:
    // Nothing when `line` is not one flat object (surrounding blanks allowed), or names a key
    // twice.
    static std::optional<JsonObject> parse(std::string_view line);

    // The value of a key when it is there with that type.
    const std::string* text(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;

    // Writing: fields in the order added.
    JsonObject& addText(std::string_view key, std::string_view value);
    JsonObject& addInteger(std::string_view key, std::int64_t value);
    JsonObject& addBoolean(std::string_view key, bool value);
    // {"key":value,...} without a line end.
    std::string line() const { return "{" + written_ + "}"; }

private:
    void key(std::string_view key);

    std::map<std::string, JsonValue, std::less<>> values_;
    std::string written_; // the fields added, as they are written
};

} // namespace vq::commission
