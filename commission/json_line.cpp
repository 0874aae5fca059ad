/*
 * Reads one line as a flat JSON object and builds such lines field by field. A Reader moves once
 * from front to back, and the first step that does not fit fails the whole parse.
 * FlatObject::parse drives it and keeps the fields as views into the line or into its own buffers.
 * JsonObject::parse runs a temporary FlatObject and copies the fields into a map, so its result
 * outlives the line. The add methods fill that map and the written text side by side, while
 * parsing fills the map alone.
 */
#include "commission/json_line.h"

#include "reads/json_text.h"

#include <charconv>

namespace vq::commission {

namespace {

// A cursor over one line. pos_ never passes the end of text_, which the substr and size arithmetic
// below rely on. A step that fails may leave pos_ inside a token, so after a failed string or
// value the parse has to end.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\n')) {
            ++pos_;
        }
    }
    // A miss consumes only blanks, so the caller can try another character next, as parse() does
    // with '}' before the first key.
    bool take(char c) {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        blanks();
        return pos_ == text_.size();
    }

    // A string as a view into the line; one with escapes is decoded into `scratch` (which
    // the view then points into). Nothing is allocated for a string without escapes.
    bool string(std::string_view& view, std::string& scratch) {
        if (!take('"')) {
            return false;
        }
        const std::size_t begin = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                view = text_.substr(begin, pos_ - begin);
                ++pos_;
                return true;
            }
            if (c == '\\') {
                break;
            }
            // JSON allows no raw control characters in a string. The cast keeps bytes from 0x80
            // up, which are negative where char is signed, from counting as such.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            ++pos_;
        }
        if (pos_ == text_.size()) {
            return false;
        }
        // pos_ still stands on the first backslash: the plain part before it is copied here, and
        // escaped() goes on from there. assign() also drops what an earlier line left in the
        // buffer.
        scratch.assign(text_.substr(begin, pos_ - begin));
        if (!escaped(scratch)) {
            return false;
        }
        view = scratch;
        return true;
    }

    // Chooses the type by how the value starts. What is neither a quote nor true or false must be
    // an integer, so null, arrays and nested objects fail there.
    bool value(FlatObject::Field& field, std::string& scratch) {
        using Kind = FlatObject::Field::Kind;
        blanks();
        if (pos_ == text_.size()) {
            return false;
        }
        if (text_[pos_] == '"') {
            field.kind = Kind::Text;
            return string(field.text, scratch);
        }
        for (const auto& [word, truth] : {std::pair{"true", true}, {"false", false}}) {
            // Only the start is compared: "truex" passes here, and its x then fails parse(), which
            // wants ',' or '}' next.
            if (text_.substr(pos_).starts_with(word)) {
                pos_ += std::string_view(word).size();
                field.kind = Kind::Boolean;
                field.boolean = truth;
                return true;
            }
        }
        field.kind = Kind::Integer;
        return integer(field.integer);
    }

private:
    // The rest of a string from its first escape on, appended to `out` up to its closing quote.
    bool escaped(std::string& out) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ == text_.size()) {
                return false;
            }
            switch (const char e = text_[pos_++]) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!unicode(out)) {
                    return false;
                }
                break;
            default:
                return false;
            }
        }
        return false;
    }

    // Moves pos_ only on success. For an unsigned value from_chars takes no sign, and the check of
    // `end` refuses a shorter number: "12G4" stops at the G.
    std::optional<unsigned> hex4() {
        if (text_.size() - pos_ < 4) {
            return std::nullopt;
        }
        unsigned value = 0;
        const auto [end, ec] =
            std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
        if (ec != std::errc() || end != text_.data() + pos_ + 4) {
            return std::nullopt;
        }
        pos_ += 4;
        return value;
    }

    bool unicode(std::string& out) {
        auto code = hex4();
        if (!code) {
            return false;
        }
        char32_t c = *code;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (!text_.substr(pos_).starts_with("\\u")) {
                return false;
            }
            pos_ += 2;
            const auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                return false;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low half with no high half before it stands for no character.
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return true;
    }

    // -?(0|[1-9][0-9]*), within 64 bits; fractions and exponents are no integer.
    bool integer(std::int64_t& value) {
        const std::size_t start = pos_;
        // Reading text_[pos_] needs at least one character left, which value() has checked.
        std::size_t digits = pos_ + (text_[pos_] == '-' ? 1 : 0);
        std::size_t end = digits;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
            ++end;
        }
        // Refuses a lone minus and leading zeros: "007" fails, "0" and "-0" pass.
        if (end == digits || (end - digits > 1 && text_[digits] == '0')) {
            return false;
        }
        // from_chars reads the minus itself and reports a number beyond 64 bits as an error. Of
        // "1.5" only the 1 is taken, and the '.' then fails parse().
        const auto [ptr, ec] = std::from_chars(text_.data() + start, text_.data() + end, value);
        if (ec != std::errc() || ptr != text_.data() + end) {
            return false;
        }
        pos_ = end;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// On false, fields_ may still hold the fields read before the failure, so the result has to be
// checked before any lookup.
bool FlatObject::parse(std::string_view line) {
    Reader in(line);
    fields_.clear();
    // Counts the buffers handed out for this line. Each key and each value takes one, with or
    // without escapes, so the second field uses buffers 2 and 3, and the next line starts again at
    // 0.
    std::size_t scratch = 0;
    const auto nextScratch = [&]() -> std::string& {
        if (scratch == unescaped_.size()) {
            unescaped_.emplace_back();
        }
        return unescaped_[scratch++];
    };
    if (!in.take('{')) {
        return false;
    }
    if (!in.take('}')) {
        do {
            Field field;
            if (!in.string(field.key, nextScratch()) || !in.take(':') ||
                !in.value(field, nextScratch()) || find(field.key) != nullptr) {
                return false;
            }
            // A comma must be followed by another key, so a trailing comma before '}' fails in
            // string().
            fields_.push_back(field);
        } while (in.take(','));
        if (!in.take('}')) {
            return false;
        }
    }
    return in.atEnd();
}

const FlatObject::Field* FlatObject::find(std::string_view key) const {
    for (const Field& f : fields_) {
        if (f.key == key) {
            return &f;
        }
    }
    return nullptr;
}

// A missing key and a value of another type give the same answer, here and in the two lookups
// below.
std::optional<std::string_view> FlatObject::text(std::string_view key) const {
    const Field* f = find(key);
    if (f == nullptr || f->kind != Field::Kind::Text) {
        return std::nullopt;
    }
    return f->text;
}

std::optional<std::int64_t> FlatObject::integer(std::string_view key) const {
    const Field* f = find(key);
    if (f == nullptr || f->kind != Field::Kind::Integer) {
        return std::nullopt;
    }
    return f->integer;
}

std::optional<bool> FlatObject::boolean(std::string_view key) const {
    const Field* f = find(key);
    if (f == nullptr || f->kind != Field::Kind::Boolean) {
        return std::nullopt;
    }
    return f->boolean;
}

// The views in `flat` end with this function, so keys and texts are copied into strings.
std::optional<JsonObject> JsonObject::parse(std::string_view line) {
    FlatObject flat;
    if (!flat.parse(line)) {
        return std::nullopt;
    }
    JsonObject object;
    for (const FlatObject::Field& f : flat.fields()) {
        using Kind = FlatObject::Field::Kind;
        JsonValue value = f.kind == Kind::Text      ? JsonValue(std::string(f.text))
                          : f.kind == Kind::Integer ? JsonValue(f.integer)
                                                    : JsonValue(f.boolean);
        object.values_.emplace(std::string(f.key), std::move(value));
    }
    return object;
}

// The map's std::less<> lets find() take the view without building a string. The pointer leads
// into the map, so it must not outlive this object.
const std::string* JsonObject::text(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::optional<std::int64_t> JsonObject::integer(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::int64_t>(it->second)) {
        return std::nullopt;
    }
    return std::get<std::int64_t>(it->second);
}

std::optional<bool> JsonObject::boolean(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<bool>(it->second)) {
        return std::nullopt;
    }
    return std::get<bool>(it->second);
}

// Writes the comma and the key; the value must be appended straight after it.
void JsonObject::key(std::string_view key) {
    if (!written_.empty()) {
        written_ += ',';
    }
    reads::appendJsonString(written_, key);
    written_ += ':';
}

// Add a key only once: a second add replaces the value in the map but writes the key again, and
// parse() refuses a line naming a key twice.
JsonObject& JsonObject::addText(std::string_view key, std::string_view value) {
    this->key(key);
    reads::appendJsonString(written_, value);
    values_.insert_or_assign(std::string(key), JsonValue(std::string(value)));
    return *this;
}

JsonObject& JsonObject::addInteger(std::string_view key, std::int64_t value) {
    this->key(key);
    written_ += std::to_string(value);
    values_.insert_or_assign(std::string(key), JsonValue(value));
    return *this;
}

JsonObject& JsonObject::addBoolean(std::string_view key, bool value) {
    this->key(key);
    written_ += value ? "true" : "false";
    values_.insert_or_assign(std::string(key), JsonValue(value));
    return *this;
}

} // namespace vq::commission
