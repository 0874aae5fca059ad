#include "gs1/epc_pattern.h"

#include "base/printable.h"
#include "gs1/schemes.h"

#include <charconv>

namespace vq::gs1 {

namespace {

constexpr std::string_view kPrefix = "urn:epc:pat:";

// How a part may be written.
enum class PartRule : std::uint8_t {
    Integer, // a value without leading zeros, `*` or a range
    Padded,  // digits as many as the partition gives, or `*`
    Text,    // characters of the field (URI escapes allowed), or `*`
};

struct PartSlot {
    PartRule rule;
    std::string_view name;
    std::uint64_t most = UINT64_MAX; // Integer: the largest value the field holds
    bool partitioned = false;        // a company prefix or the reference after it
};

using Part = EpcPattern::Part;

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> integerOf(std::string_view s) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The parts a layout's tag URI has, in order: the filter value first where there is one.
std::vector<PartSlot> slotsOf(const Layout& layout, bool& hasFilter) {
    std::vector<PartSlot> slots;
    hasFilter = false;
    std::size_t field = 0;
    const auto name = [&] { return layout.fieldNames[field++]; };
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        const Segment& s = layout.segments[i];
        switch (s.coding) {
        case Coding::Filter:
            hasFilter = true;
            slots.push_back({PartRule::Integer, "filter", (1ull << s.bits) - 1});
            break;
        case Coding::Partition:
            slots.push_back({PartRule::Padded, name(), UINT64_MAX, true});
            slots.push_back({PartRule::Padded, name(), UINT64_MAX, true});
            break;
        case Coding::PartitionUnpadded:
            slots.push_back({PartRule::Padded, name(), UINT64_MAX, true});
            slots.push_back({PartRule::Integer, name(), UINT64_MAX, true});
            break;
        case Coding::PartitionString:
            slots.push_back({PartRule::Padded, name(), UINT64_MAX, true});
            slots.push_back({PartRule::Text, name(), UINT64_MAX, true});
            break;
        case Coding::Integer:
            slots.push_back(
                {PartRule::Integer, name(), s.bits >= 64 ? UINT64_MAX : (1ull << s.bits) - 1});
            break;
        case Coding::String:
        case Coding::NumericString:
        case Coding::Cage:
        case Coding::SixBitString:
            slots.push_back({PartRule::Text, name()});
            break;
        case Coding::Reserved:
            break;
        }
    }
    return slots;
}

std::string partName(std::size_t index, std::string_view text, std::string_view name) {
    return "part " + std::to_string(index + 1) + " " + base::quoted(text) + " (" +
           std::string(name) + ")";
}

// Reads one part by its rule; the problem, or nothing.
std::optional<std::string> readPart(std::string_view text, const PartSlot& slot, Part& part) {
    if (text == "*") {
        part.kind = Part::Kind::Any;
        return std::nullopt;
    }
    if (text.starts_with('[')) {
        if (slot.rule != PartRule::Integer) {
            return std::string("a range is only for an integer written without leading zeros");
        }
        const std::size_t dash = text.find('-');
        if (!text.ends_with(']') || dash == std::string_view::npos) {
            return std::string("a range is written [lo-hi]");
        }
        const std::string_view lo = text.substr(1, dash - 1);
        const std::string_view hi = text.substr(dash + 1, text.size() - dash - 2);
        for (const std::string_view end : {lo, hi}) {
            if (!allDigits(end) || (end.size() > 1 && end[0] == '0')) {
                return "the range's end " + base::quoted(end) +
                       " is not an integer without leading zeros";
            }
            const auto value = integerOf(end);
            if (!value || *value > slot.most) {
                return "the range's end " + std::string(end) + " is past the field's largest " +
                       std::to_string(slot.most);
            }
        }
        part.kind = Part::Kind::Range;
        part.low = *integerOf(lo);
        part.high = *integerOf(hi);
        if (part.low > part.high) {
            return std::string("the range ends below its start");
        }
        return std::nullopt;
    }
    part.kind = Part::Kind::Exact;
    switch (slot.rule) {
    case PartRule::Integer: {
        if (!allDigits(text) || (text.size() > 1 && text[0] == '0')) {
            return std::string("not an integer without leading zeros, '*' or a range [lo-hi]");
        }
        const auto value = integerOf(text);
        if (!value || *value > slot.most) {
            return "past the field's largest " + std::to_string(slot.most);
        }
        part.text = std::string(text);
        return std::nullopt;
    }
    case PartRule::Padded:
        if (!text.empty() && !allDigits(text)) {
            return std::string("not digits or '*'");
        }
        part.text = std::string(text);
        return std::nullopt;
    case PartRule::Text:
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                part.text += text[i];
                continue;
            }
            const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::string("'%' is not followed by two hex digits");
            }
            part.text += static_cast<char>(high * 16 + low);
            i += 2;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The company prefix and the reference after it split their digits by the partition table:
// a value of the company prefix must be one of its lengths, and a padded reference then has
// the digits the table gives.
std::optional<std::string> partitionProblem(const Layout& layout, const Part& company,
                                            const Part& reference, const PartSlot& referenceSlot) {
    const PartitionTable* table = nullptr;
    Coding coding = Coding::Partition;
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        if (layout.segments[i].table != nullptr) {
            table = layout.segments[i].table;
            coding = layout.segments[i].coding;
        }
    }
    if (table == nullptr || company.kind != Part::Kind::Exact) {
        return std::nullopt;
    }
    for (const PartitionRow& row : *table) {
        if (row.companyDigits != company.text.size()) {
            continue;
        }
        if (coding == Coding::Partition && reference.kind == Part::Kind::Exact &&
            reference.text.size() != row.referenceDigits) {
            return std::string(referenceSlot.name) + " " + base::quoted(reference.text) + " has " +
                   std::to_string(reference.text.size()) + " digits: with a " +
                   std::to_string(row.companyDigits) + "-digit company prefix it has " +
                   std::to_string(row.referenceDigits);
        }
        return std::nullopt;
    }
    return "the company prefix " + base::quoted(company.text) + " has " +
           std::to_string(company.text.size()) + " digits, which no partition of " +
           std::string(layout.tagName) + " gives";
}

} // namespace

EpcPattern::Parsed EpcPattern::parse(std::string_view uri) {
    Parsed result;
    const auto refuse = [&](std::string why) {
        result.error = base::quoted(uri) + ": " + std::move(why);
        return result;
    };
    if (!uri.starts_with(kPrefix)) {
        return refuse("a pattern URI starts with " + std::string(kPrefix));
    }
    std::string_view rest = uri.substr(kPrefix.size());
    const std::size_t colon = rest.find(':');
    const std::string_view name = rest.substr(0, colon);
    const Layout* layout = nullptr;
    for (auto s = static_cast<int>(Scheme::Sgtin96); s <= static_cast<int>(Scheme::Usdod96); ++s) {
        const Layout* candidate = layoutOf(static_cast<Scheme>(s));
        if (candidate != nullptr && candidate->tagName == name) {
            layout = candidate;
        }
    }
    if (layout == nullptr) {
        return refuse("the encoding " + base::quoted(name) +
                      " is none of the tag encodings (sgtin-96, sscc-96, gid-96, ...)");
    }
    if (colon == std::string_view::npos) {
        return refuse("the parts after the encoding are missing");
    }
    rest.remove_prefix(colon + 1);
    bool hasFilter = false;
    const std::vector<PartSlot> slots = slotsOf(*layout, hasFilter);
    // The last part may hold dots, as a string field of the tag URI does.
    std::vector<std::string_view> texts;
    for (std::size_t start = 0;;) {
        const std::size_t dot =
            texts.size() + 1 < slots.size() ? rest.find('.', start) : std::string_view::npos;
        texts.push_back(rest.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (texts.size() != slots.size()) {
        std::string names;
        for (const PartSlot& slot : slots) {
            names += (names.empty() ? "" : ".") + std::string(slot.name);
        }
        return refuse(std::to_string(texts.size()) + " parts where " +
                      std::string(layout->tagName) + " has " + std::to_string(slots.size()) + " (" +
                      names + ")");
    }
    EpcPattern pattern;
    pattern.scheme_ = layout->scheme;
    std::vector<Part> parts(slots.size());
    bool anyBefore = false; // a partitioned part before this one is `*`
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (auto why = readPart(texts[i], slots[i], parts[i])) {
            return refuse(partName(i, texts[i], slots[i].name) + ": " + *why);
        }
        if (slots[i].partitioned) {
            if (anyBefore && parts[i].kind != Part::Kind::Any) {
                return refuse(partName(i, texts[i], slots[i].name) +
                              ": after a company prefix '*' this part is '*' too");
            }
            anyBefore = anyBefore || parts[i].kind == Part::Kind::Any;
        }
    }
    for (std::size_t i = 0; i + 1 < slots.size(); ++i) {
        if (slots[i].partitioned && slots[i + 1].partitioned) {
            if (auto why = partitionProblem(*layout, parts[i], parts[i + 1], slots[i + 1])) {
                return refuse(partName(i, texts[i], slots[i].name) + ": " + *why);
            }
            break;
        }
    }
    std::size_t first = 0;
    if (hasFilter) {
        pattern.filter_ = parts[0];
        first = 1;
    }
    pattern.fields_.assign(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
    result.pattern = std::move(pattern);
    return result;
}

namespace {

bool partMatches(const Part& part, std::string_view value) {
    switch (part.kind) {
    case Part::Kind::Any:
        return true;
    case Part::Kind::Exact:
        return value == part.text;
    case Part::Kind::Range: {
        if (!allDigits(value)) {
            return false;
        }
        const auto n = integerOf(value);
        return n && *n >= part.low && *n <= part.high;
    }
    }
    return false;
}

} // namespace

bool EpcPattern::matches(const DecodedEpc& epc) const {
    if (epc.scheme != scheme_ || epc.fieldCount != fields_.size()) {
        return false;
    }
    if (filter_ && !partMatches(*filter_, std::to_string(epc.filter))) {
        return false;
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (!partMatches(fields_[i], epc.field(i))) {
            return false;
        }
    }
    return true;
}

} // namespace vq::gs1
