#include "gs1/epc_encode.h"

#include "gs1/bit_writer.h"
#include "gs1/characters.h"
#include "gs1/schemes.h"

#include "base/printable.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vq::gs1 {

namespace {

constexpr std::string_view kTagPrefix = "urn:epc:tag:";
constexpr std::string_view kIdPrefix = "urn:epc:id:";

// Every scheme the decoder knows, in the order of its table.
constexpr std::array kSchemes{Scheme::Sgtin96, Scheme::Sgtin198, Scheme::Sscc96,  Scheme::Sgln96,
                              Scheme::Sgln195, Scheme::Grai96,   Scheme::Grai170, Scheme::Giai96,
                              Scheme::Giai202, Scheme::Gid96,    Scheme::Gdti96,  Scheme::Gdti174,
                              Scheme::Gsrn96,  Scheme::Gsrnp96,  Scheme::Sgcn96,  Scheme::Cpi96,
                              Scheme::AdiVar,  Scheme::Usdod96};

const Layout* layoutByTagName(std::string_view name) {
    for (const Scheme scheme : kSchemes) {
        const Layout* layout = layoutOf(scheme);
        if (layout->tagName == name) {
            return layout;
        }
    }
    return nullptr;
}

// The 96-bit encoding of an identity where it has one, else its only one (adi-var).
const Layout* layoutByIdName(std::string_view name) {
    const Layout* found = nullptr;
    for (const Scheme scheme : kSchemes) {
        const Layout* layout = layoutOf(scheme);
        if (layout->idName == name && (found == nullptr || layout->bits == 96)) {
            found = layout;
        }
    }
    return found;
}

std::string knownNames(bool tagNames) {
    std::string names;
    std::string_view last;
    for (const Scheme scheme : kSchemes) {
        const Layout* layout = layoutOf(scheme);
        const std::string_view name = tagNames ? layout->tagName : layout->idName;
        if (name == last) {
            continue;
        }
        names += names.empty() ? "" : ", ";
        names += name;
        last = name;
    }
    return names;
}

bool isPartition(Coding coding) {
    return coding == Coding::Partition || coding == Coding::PartitionUnpadded ||
           coding == Coding::PartitionString;
}

// How many URI fields a segment writes.
std::size_t fieldsOf(const Segment& segment) {
    if (isPartition(segment.coding)) {
        return 2;
    }
    return segment.coding == Coding::Filter || segment.coding == Coding::Reserved ? 0 : 1;
}

std::size_t fieldCountOf(const Layout& layout) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        count += fieldsOf(layout.segments[i]);
    }
    return count;
}

bool hasFilter(const Layout& layout) {
    return layout.segmentCount > 0 && layout.segments[0].coding == Coding::Filter;
}

std::string fieldList(const Layout& layout) {
    std::string list;
    for (std::size_t i = 0; i < fieldCountOf(layout); ++i) {
        list += i == 0 ? "" : ".";
        list += layout.fieldNames[i];
    }
    return list;
}

// A URI taken apart: its encoding, filter value and field texts as written (escapes kept).
struct ParsedUri {
    const Layout* layout = nullptr;
    int filter = -1;
    std::vector<std::string_view> fields;
    std::string error;
};

std::optional<std::uint64_t> digitsValue(std::string_view text) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

bool allDigits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

using base::quoted;

// A plain decimal number without leading zeros, below 2^bits.
std::optional<std::string> integerProblem(std::string_view text, unsigned bits,
                                          std::uint64_t& value) {
    const auto parsed = digitsValue(text);
    if (!parsed) {
        return quoted(text) + " is not a number";
    }
    if (text.size() > 1 && text.front() == '0') {
        return quoted(text) + " has a leading zero (write it without)";
    }
    const std::uint64_t most = bits >= 64 ? UINT64_MAX : (std::uint64_t{1} << bits) - 1;
    if (*parsed > most) {
        return std::string(text) + " is more than its " + std::to_string(bits) +
               " bits hold (at most " + std::to_string(most) + ")";
    }
    value = *parsed;
    return std::nullopt;
}

ParsedUri parseUri(std::string_view uri, int pureIdentityFilter) {
    ParsedUri parsed;
    std::string_view body;
    const bool tag = uri.starts_with(kTagPrefix);
    if (tag || uri.starts_with(kIdPrefix)) {
        const std::string_view rest = uri.substr(tag ? kTagPrefix.size() : kIdPrefix.size());
        const std::size_t colon = rest.find(':');
        const std::string_view name = rest.substr(0, colon);
        parsed.layout = tag ? layoutByTagName(name) : layoutByIdName(name);
        if (parsed.layout == nullptr) {
            parsed.error = "scheme: " + quoted(name) + " is none of " + knownNames(tag);
            return parsed;
        }
        if (colon == std::string_view::npos) {
            parsed.error = "scheme: " + std::string(name) + " needs its fields after a ':'";
            return parsed;
        }
        body = rest.substr(colon + 1);
    } else {
        parsed.error = "scheme: " + quoted(uri) +
                       " is no GS1 tag URI (urn:epc:tag:...) or pure identity URI "
                       "(urn:epc:id:...)";
        return parsed;
    }
    const Layout& layout = *parsed.layout;
    if (hasFilter(layout) && tag) {
        const std::size_t dot = body.find('.');
        std::uint64_t filter = 0;
        if (dot == std::string_view::npos) {
            parsed.error = "filter: " + std::string(layout.tagName) +
                           " starts with the filter value, then " + fieldList(layout);
            return parsed;
        }
        if (auto why = integerProblem(body.substr(0, dot), layout.segments[0].bits, filter)) {
            parsed.error = "filter: " + *why;
            return parsed;
        }
        parsed.filter = static_cast<int>(filter);
        body.remove_prefix(dot + 1);
    } else if (hasFilter(layout)) {
        const std::uint64_t most = (std::uint64_t{1} << layout.segments[0].bits) - 1;
        if (pureIdentityFilter < 0 || static_cast<std::uint64_t>(pureIdentityFilter) > most) {
            parsed.error = "filter: " + std::to_string(pureIdentityFilter) + " is outside 0 to " +
                           std::to_string(most) + " of " + std::string(layout.tagName);
            return parsed;
        }
        parsed.filter = pureIdentityFilter;
    } else if (!tag && pureIdentityFilter != 0) {
        parsed.error = "filter: " + std::string(layout.idName) + " has no filter value";
        return parsed;
    }
    // String fields come last, and may hold dots of their own.
    const std::size_t count = fieldCountOf(layout);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t dot = body.find('.');
        if (dot == std::string_view::npos) {
            parsed.error = "scheme: " + std::string(tag ? layout.tagName : layout.idName) +
                           " has the fields " + fieldList(layout) + ", this URI only " +
                           std::to_string(i + 1);
            return parsed;
        }
        parsed.fields.push_back(body.substr(0, dot));
        body.remove_prefix(dot + 1);
    }
    parsed.fields.push_back(body);
    return parsed;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The characters of a field as the URI writes them: %XX for exactly the characters the URI
// escapes, every other character as itself.
std::optional<std::string> unescape(std::string_view text, std::string& out) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%') {
            if (isEscapedInUri(c)) {
                const auto u = static_cast<unsigned char>(c);
                return "'" + std::string(1, c) + "' is written %" + kHex[u >> 4] + kHex[u & 0xF] +
                       " in a URI";
            }
            out += c;
            continue;
        }
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return quoted(text.substr(i, 3)) + " is no escape (% and two upper-case hex digits)";
        }
        const char decoded = static_cast<char>(high * 16 + low);
        if (!isEscapedInUri(decoded)) {
            return quoted(text.substr(i, 3)) + " escapes a character written as itself";
        }
        out += decoded;
        i += 2;
    }
    return std::nullopt;
}

class Encoder {
public:
    Encoder(const ParsedUri& parsed) : parsed_(parsed), layout_(*parsed.layout) {}

    EncodeResult run() {
        bits_.put(layout_.header, 8);
        for (std::size_t i = 0; i < layout_.segmentCount; ++i) {
            if (auto why = segment(layout_.segments[i])) {
                return {{}, *why};
            }
        }
        while (bits_.pos % 16 != 0) {
            bits_.put(0, 1);
        }
        return {std::move(bits_.bytes), {}};
    }

private:
    std::string_view nextField() { return parsed_.fields[field_++]; }
    std::string name(std::size_t field) const { return std::string(layout_.fieldNames[field]); }

    void putZeros(std::size_t count) {
        while (count > 0) {
            const unsigned take = count < 64 ? static_cast<unsigned>(count) : 64;
            bits_.put(0, take);
            count -= take;
        }
    }

    std::optional<std::string> segment(const Segment& s) {
        switch (s.coding) {
        case Coding::Filter:
            bits_.put(static_cast<std::uint64_t>(parsed_.filter), s.bits);
            return std::nullopt;
        case Coding::Partition:
        case Coding::PartitionUnpadded:
        case Coding::PartitionString:
            return partition(s);
        case Coding::Integer: {
            const std::size_t at = field_;
            std::uint64_t value = 0;
            if (auto why = integerProblem(nextField(), s.bits, value)) {
                return name(at) + ": " + *why;
            }
            bits_.put(value, s.bits);
            return std::nullopt;
        }
        case Coding::String: {
            const std::size_t at = field_;
            return string(name(at), nextField(), s.bits, s.maxChars);
        }
        case Coding::NumericString:
            return numericString(s);
        case Coding::Reserved:
            putZeros(s.bits);
            return std::nullopt;
        case Coding::Cage:
            return cage(s);
        case Coding::SixBitString:
            return sixBitString(s);
        }
        return std::string("scheme: no encoding");
    }

    std::optional<std::string> partition(const Segment& s) {
        const std::size_t at = field_;
        const std::string_view company = nextField();
        const std::string_view reference = nextField();
        if (!allDigits(company) || company.size() < 6 || company.size() > 12) {
            return name(at) + ": " + quoted(company) +
                   " is no company prefix (6 to 12 digits, as many as it has)";
        }
        const std::size_t partition = 12 - company.size();
        const PartitionRow& row = (*s.table)[partition];
        bits_.put(partition, 3);
        bits_.put(*digitsValue(company), row.companyBits);
        const std::string referenceName = name(at + 1);
        const std::string beside =
            " beside a " + std::to_string(company.size()) + "-digit company prefix";
        switch (s.coding) {
        case Coding::PartitionString:
            return string(referenceName, reference, row.referenceBits, row.referenceDigits);
        case Coding::PartitionUnpadded: {
            std::uint64_t value = 0;
            if (auto why = integerProblem(reference, row.referenceBits, value)) {
                return referenceName + ": " + *why;
            }
            if (reference.size() > row.referenceDigits) {
                return referenceName + ": " + std::string(reference) + " has more than the " +
                       std::to_string(row.referenceDigits) + " digits it may have" + beside;
            }
            bits_.put(value, row.referenceBits);
            return std::nullopt;
        }
        default:
            if (!allDigits(reference) || reference.size() != row.referenceDigits) {
                return referenceName + ": " + quoted(reference) + " must be " +
                       std::to_string(row.referenceDigits) + " digits" + beside;
            }
            bits_.put(reference.empty() ? 0 : *digitsValue(reference), row.referenceBits);
            return std::nullopt;
        }
    }

    std::optional<std::string> string(const std::string& fieldName, std::string_view text,
                                      unsigned fieldBits, unsigned maxChars) {
        std::string chars;
        if (auto why = unescape(text, chars)) {
            return fieldName + ": " + *why;
        }
        if (chars.empty() || chars.size() > maxChars) {
            return fieldName + ": " + quoted(text) + " must be 1 to " + std::to_string(maxChars) +
                   " characters";
        }
        for (const char c : chars) {
            if (!isGs1Character(static_cast<unsigned char>(c))) {
                return fieldName + ": " + quoted(std::string(1, c)) +
                       " is not among the GS1 characters a tag holds";
            }
            bits_.put(static_cast<unsigned char>(c), 7);
        }
        putZeros(fieldBits - 7 * chars.size());
        return std::nullopt;
    }

    std::optional<std::string> numericString(const Segment& s) {
        const std::size_t at = field_;
        const std::string_view text = nextField();
        // A "1" goes in front so that leading zeros survive.
        const auto value = digitsValue("1" + std::string(text));
        if (text.empty() || !allDigits(text) || !value || *value >= (std::uint64_t{1} << s.bits)) {
            std::size_t most = 0;
            for (std::uint64_t v = 10; v < (std::uint64_t{1} << s.bits); v *= 10) {
                ++most;
            }
            return name(at) + ": " + quoted(text) + " must be 1 to " + std::to_string(most) +
                   " digits";
        }
        bits_.put(*value, s.bits);
        return std::nullopt;
    }

    std::optional<std::string> cage(const Segment& s) {
        const std::size_t at = field_;
        const std::string_view code = nextField();
        const bool alnum = std::ranges::all_of(
            code, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
        if (!alnum || code.size() < 5 || code.size() > 6) {
            return name(at) + ": " + quoted(code) +
                   " is no CAGE code or DoDAAC (5 or 6 upper-case letters and digits)";
        }
        // 6-bit characters are ISO 646 less the top bits; the space is 0x20 in both.
        const unsigned charBits = s.bits / 6u;
        const unsigned mask = (1u << charBits) - 1;
        if (code.size() == 5) {
            bits_.put(0x20, charBits);
        }
        for (const char c : code) {
            bits_.put(static_cast<unsigned char>(c) & mask, charBits);
        }
        return std::nullopt;
    }

    std::optional<std::string> sixBitString(const Segment& s) {
        const std::size_t at = field_;
        const std::string_view text = nextField();
        std::string chars;
        if (auto why = unescape(text, chars)) {
            return name(at) + ": " + *why;
        }
        const bool hash = !chars.empty() && chars.front() == '#';
        for (std::size_t i = 0; i < chars.size(); ++i) {
            const char c = chars[i];
            const bool known =
                sixBitCharacter(static_cast<unsigned char>(c) & 0x3Fu) == c && c != 0;
            if (!known || (c == '#' && (i > 0 || !s.leadingHash))) {
                return name(at) + ": " + quoted(std::string(1, c)) +
                       (c == '#' ? " may only lead the serial"
                                 : " is none of A-Z, 0-9, '-' and '/'");
            }
        }
        const std::size_t count = chars.size() - (hash ? 1 : 0);
        if (count < s.minChars || count > s.maxChars) {
            return name(at) + ": " + quoted(text) + " must be " + std::to_string(s.minChars) +
                   " to " + std::to_string(s.maxChars) + " characters";
        }
        for (const char c : chars) {
            bits_.put(static_cast<unsigned char>(c) & 0x3Fu, 6);
        }
        bits_.put(0, 6);
        return std::nullopt;
    }

    const ParsedUri& parsed_;
    const Layout& layout_;
    BitWriter bits_;
    std::size_t field_ = 0;
};

} // namespace

EncodeResult encode(std::string_view uri, int pureIdentityFilter) {
    const ParsedUri parsed = parseUri(uri, pureIdentityFilter);
    if (!parsed.error.empty()) {
        return {{}, parsed.error};
    }
    EncodeResult result = Encoder(parsed).run();
    // A pure identity that its 96-bit form cannot hold may fit a longer one: say which.
    if (!result.ok() && uri.starts_with(kIdPrefix)) {
        for (const Scheme scheme : kSchemes) {
            const Layout* longer = layoutOf(scheme);
            if (longer != parsed.layout && longer->idName == parsed.layout->idName) {
                result.error +=
                    " (" + std::string(parsed.layout->tagName) +
                    " holds no more; the tag URI urn:epc:tag:" + std::string(longer->tagName) +
                    ":... may)";
            }
        }
    }
    return result;
}

std::variant<SerialTemplate, std::string> SerialTemplate::parse(std::string_view uri) {
    const std::size_t at = uri.find(kPlaceholder);
    if (at == std::string_view::npos ||
        uri.find(kPlaceholder, at + kPlaceholder.size()) != std::string_view::npos) {
        return std::string("the template needs ") + std::string(kPlaceholder) +
               " exactly once, in place of the serial";
    }
    if (!uri.starts_with(kTagPrefix)) {
        return std::string("the template is a tag URI (urn:epc:tag:...), which names the "
                           "encoding and the filter value");
    }
    SerialTemplate t;
    t.text_ = std::string(uri);
    const ParsedUri parsed = parseUri(uri, 0);
    if (parsed.layout == nullptr) {
        return parsed.error;
    }
    // The field that holds the placeholder, which must end it.
    const std::size_t end = at + kPlaceholder.size();
    std::optional<std::size_t> field;
    for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
        const std::string_view f = parsed.fields[i];
        const std::size_t begin = static_cast<std::size_t>(f.data() - uri.data());
        if (at >= begin && end <= begin + f.size()) {
            if (end != begin + f.size()) {
                return std::string(kPlaceholder) + " must end its field";
            }
            field = i;
        }
    }
    if (!field) {
        return std::string(kPlaceholder) + " must stand in a field, not the filter value";
    }
    t.fieldName_ = std::string(parsed.layout->fieldNames[*field]);
    // Only the field that tells one item of a class from the next: a serial in the company
    // prefix or the item reference would make EPCs of other classes.
    constexpr std::string_view kSerialFields[] = {"serial", "serialReference",
                                                  "individualAssetReference", "serviceReference"};
    if (std::ranges::find(kSerialFields, t.fieldName_) == std::end(kSerialFields)) {
        return std::string(kPlaceholder) + " must stand in the serial field, not in " +
               t.fieldName_;
    }
    // A reference after the company prefix written with all its digits: the serial fills them.
    std::size_t first = 0;
    for (std::size_t i = 0; i < parsed.layout->segmentCount; ++i) {
        const Segment& s = parsed.layout->segments[i];
        if (s.coding == Coding::Partition && *field == first + 1) {
            const std::size_t companyDigits = parsed.fields[first].size();
            if (companyDigits >= 6 && companyDigits <= 12) {
                const std::size_t digits = (*s.table)[12 - companyDigits].referenceDigits;
                const std::size_t fixed = parsed.fields[*field].size() - kPlaceholder.size();
                if (digits <= fixed) {
                    return t.fieldName_ + ": no digit left for the serial beside a " +
                           std::to_string(companyDigits) + "-digit company prefix";
                }
                t.width_ = digits - fixed;
            }
        }
        first += fieldsOf(s);
    }
    if (const EncodeResult zero = t.epc(0); !zero.ok()) {
        return zero.error;
    }
    return t;
}

std::string SerialTemplate::uri(std::uint64_t serial) const {
    std::string digits = std::to_string(serial);
    if (digits.size() < width_) {
        digits.insert(0, width_ - digits.size(), '0');
    }
    std::string out = text_;
    out.replace(out.find(kPlaceholder), kPlaceholder.size(), digits);
    return out;
}

EncodeResult SerialTemplate::epc(std::uint64_t serial) const {
    std::string digits = std::to_string(serial);
    if (width_ != 0 && digits.size() > width_) {
        return {{},
                fieldName_ + ": serial " + digits + " has more than the " + std::to_string(width_) +
                    " digits the template leaves it"};
    }
    return encode(uri(serial));
}

} // namespace vq::gs1
