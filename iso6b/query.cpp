/*
 * Prepares what a tag query sends and turns what comes back into tag IDs and status text. The
 * functions keep no state between calls; the page's handlers chain them. The start check runs once
 * per start, each tick by condition then builds code, content and mask, and the driver's result
 * and buffer go through one of the two ID readers. The result code alone, with the query mode,
 * decides the wording of the report.
 */
#include "iso6b/query.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include "inventory/read_rules.h"
#include "log/UHFReader_Head.h"

#include <algorithm>

namespace vq::iso6b {

std::uint8_t conditionCode(bool equal, bool unequal, bool greater, bool less) {
    if (equal)
        return 0;
    if (unequal)
        return 1;
    if (greater)
        return 2;
    if (less)
        return 3;
    return 1;
}

std::uint8_t conditionMask(std::size_t wholeBytes) {
    return proto::iso6bConditionMask(wholeBytes);
}

Condition conditionFromText(std::string_view typed) {
    std::string digits(typed);
    if (digits.size() < kConditionDigits)
        digits.append(kConditionDigits - digits.size(), '0');
    Condition condition;
    getCharStr(digits, condition.content.data(), condition.content.size());
    // Counts the typed text, not the padded digits, so the zeros added above do not take part in
    // the comparison.
    condition.mask = conditionMask(typed.size() / 2);
    return condition;
}

std::optional<std::string> queryStartProblem(bool byCondition, std::string_view startAddress,
                                             std::string_view condition) {
    if (byCondition && (startAddress.empty() || condition.empty()))
        return std::string(kQueryFieldsEmpty);
    return std::nullopt;
}

int queryIntervalMs(int index) {
    return vq::inventory::inventoryIntervalMs(index);
}

bool conditionAnswerCarriesIds(std::int32_t result) {
    return proto::iso6bInventoryResultCarriesIds(result);
}

std::vector<TagId> idsOfConditionAnswer(std::int32_t result, std::span<const std::uint8_t> list,
                                        std::int32_t idCount) {
    std::vector<TagId> ids;
    // A negative count has to be refused before the cast below, which would turn it into a huge
    // size.
    if (!conditionAnswerCarriesIds(result) || idCount <= 0)
        return ids;
    // The count cannot make us read past the buffer, however large it is.
    const std::size_t described = static_cast<std::size_t>(idCount) * kIdBytes;
    // With a count of 3 and a 20-byte list, 24 bytes are described and 20 usable; the loop takes
    // offsets 0 and 8 and drops the last 4 bytes.
    const std::size_t usable = std::min(described, list.size());
    ids.reserve(usable / kIdBytes);
    for (std::size_t offset = 0; offset + kIdBytes <= usable; offset += kIdBytes) {
        TagId id;
        std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(offset), kIdBytes, id.begin());
        ids.push_back(id);
    }
    return ids;
}

std::optional<TagId> idOfSingleAnswer(std::int32_t result, std::span<const std::uint8_t> buffer) {
    if (result != 0 || buffer.size() < kIdBytes)
        return std::nullopt;
    TagId id;
    std::copy_n(buffer.begin(), kIdBytes, id.begin());
    return id;
}

std::string idText(const TagId& id) {
    return proto::toHex(id);
}

QueryReport queryReport(bool byCondition, std::int32_t result) {
    QueryReport report;
    if (byCondition) {
        if (result != 0)
            report.logCaption = "Query tag";
    } else if (result == proto::status::NoTag) {
        // The result's text as the status table words it, like every other result text.
        report.ownLine = " \"Query Tag\"Command Response=" + proto::hexByte(proto::status::NoTag) +
                         "(" + vq::ReturnCodeText(proto::status::NoTag) + ")";
    } else if (result != 0) {
        // A command error by one passes here too, so it gets both the log entry and the line set
        // below.
        report.logCaption = "Query Tag";
    } else {
        report.ownLine = " \"Query Tag\"Command Response=0x00(Find a Tag)";
    }
    // The answer to a command the reader did not understand says so in both modes, over
    // whatever the step before wrote.
    if (result == proto::status::CommandError)
        report.ownLine = " \"Query Tag\"Command Response=0xee(Response Command Error)";
    return report;
}

} // namespace vq::iso6b
