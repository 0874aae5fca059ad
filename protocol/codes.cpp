/*
 * Expands the code lists of protocol/codes.h into constant tables and answers look-ups in them.
 * Going from code to text uses 256-entry pointer indexes, where a slot is either null or the
 * code's row. Going from name to code walks a table of its own. All of it is fixed at compile
 * time, so no set-up or order of calls is needed.
 */
#include "protocol/codes.h"

#include <array>
#include <iterator>

namespace vq::proto {

namespace {

#define VQ_PROTO_COMMAND_ROW(name, code) CodeEntry{code, #name, ""},
#define VQ_PROTO_CODE_ROW(name, code, meaning, text) CodeEntry{code, meaning, text},
constexpr CodeEntry kCommands[] = {VQ_PROTO_COMMANDS(VQ_PROTO_COMMAND_ROW)};
constexpr CodeEntry kStatuses[] = {VQ_PROTO_STATUSES(VQ_PROTO_CODE_ROW)};
constexpr CodeEntry kTagErrors[] = {VQ_PROTO_TAG_ERRORS(VQ_PROTO_CODE_ROW)};
// The status list is expanded a second time because kStatuses holds the meaning in its name field:
// 0xFB is "no tag" there and "NoTag" here.
#define VQ_PROTO_STATUS_NAME_ROW(name, code, meaning, text) CodeEntry{code, #name, ""},
constexpr CodeEntry kStatusNames[] = {VQ_PROTO_STATUSES(VQ_PROTO_STATUS_NAME_ROW)};
#undef VQ_PROTO_STATUS_NAME_ROW
#undef VQ_PROTO_COMMAND_ROW
#undef VQ_PROTO_CODE_ROW

// Every table is indexed by code once, at compile time: a look-up is one load.
template <std::size_t N>
constexpr std::array<const CodeEntry*, 256> byCode(const CodeEntry (&table)[N]) {
    std::array<const CodeEntry*, 256> index{};
    for (const CodeEntry& entry : table) {
        // If two rows shared a code, the later one would win.
        index[entry.code] = &entry;
    }
    return index;
}

constexpr auto kCommandIndex = byCode(kCommands);
constexpr auto kStatusIndex = byCode(kStatuses);
constexpr auto kTagErrorIndex = byCode(kTagErrors);

const char* nameIn(const std::array<const CodeEntry*, 256>& index, std::uint8_t code) {
    return index[code] != nullptr ? index[code]->name : nullptr;
}

// An unknown code gives "" here but nullptr from nameIn(), so callers of the name functions must
// check.
const char* textIn(const std::array<const CodeEntry*, 256>& index, std::uint8_t code) {
    return index[code] != nullptr ? index[code]->operator_ : "";
}

} // namespace

std::span<const CodeEntry> statusTable() {
    return kStatuses;
}

const char* commandName(std::uint8_t cmd) {
    return nameIn(kCommandIndex, cmd);
}

const char* statusName(std::uint8_t s) {
    return nameIn(kStatusIndex, s);
}

const char* statusText(std::uint8_t s) {
    return textIn(kStatusIndex, s);
}

const char* tagErrorText(std::uint8_t code) {
    return textIn(kTagErrorIndex, code);
}

// The match is exact, case included: "notag" finds nothing.
std::optional<std::uint8_t> statusCodeNamed(std::string_view name) {
    for (const CodeEntry& entry : kStatusNames) {
        if (name == entry.name) {
            return entry.code;
        }
    }
    return std::nullopt;
}

std::string baudCodeList() {
    std::string list;
    for (std::size_t i = 0; i < std::size(kBaudRates); ++i) {
        if (i > 0) {
            // With five rates, i = 4 is the last and gets " or "; 1 to 3 get a comma.
            list += i + 1 == std::size(kBaudRates) ? " or " : ", ";
        }
        list += std::to_string(kBaudRates[i].code);
    }
    return list;
}

} // namespace vq::proto
