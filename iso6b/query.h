#pragma once

#include "protocol/messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Rules of the 18000-6B query loop: the condition sent with a query by condition, the start
// check, the polling interval, which answers are read, and what the status line shows after a
// query. The window does the number conversions and the driver calls.
namespace vq::iso6b {

inline constexpr std::size_t kIdBytes = proto::kIso6bIdBytes;
using TagId = std::array<std::uint8_t, kIdBytes>;

inline constexpr std::size_t kIdListBufferSize = proto::kInventoryListSize;
inline constexpr std::size_t kConditionDigits = 2 * proto::kIso6bConditionBytes;

inline constexpr const char* kQueryFieldsEmpty =
    "Start address or condition is empty!Please input!";

// The comparison of a query by condition, from the four radio buttons: the first ticked of
// equal (0), unequal (1), greater (2), less (3) decides. The buttons are exclusive, so one is
// always ticked once the window is built; with none, unequal, the start-up choice, is sent.
std::uint8_t conditionCode(bool equal, bool unequal, bool greater, bool less);

// Which of the 8 content bytes take part: one bit per whole byte typed, first byte in bit 7.
// More than 8 bytes (which the 16-digit field never holds) gives 0x00.
std::uint8_t conditionMask(std::size_t wholeBytes);

struct Condition {
    TagId content{}; // the typed digits padded with "0" on the right, two digits per byte
    std::uint8_t mask = 0;
};

// The content and mask for the typed text: "12345" gives 12 34 50 00 00 00 00 00 with mask 0xC0
// (the odd digit lands in a byte the mask leaves out). A character that is no hex digit ends
// the conversion there; the bytes after it stay 0.
Condition conditionFromText(std::string_view typed);

// The start check of the query toggle: a query by condition needs its start address and its
// condition. The message to show, or none to start.
std::optional<std::string> queryStartProblem(bool byCondition, std::string_view startAddress,
                                             std::string_view condition);

// Interval of the query timer for the selected item of the interval list: the same list and
// rule as the inventory's (inventory::inventoryIntervalMs).
int queryIntervalMs(int index);

// Whether an answer of a query by condition carries IDs to enter: only the results 0x15 to
// 0x18 and 0xFB do; 0 and every other result are not read.
bool conditionAnswerCarriesIds(std::int32_t result);

// The IDs of a query-by-condition answer, in order: ID i is bytes 8i to 8i+7 of the list.
// Nothing for a result that carries none or a count of 0 or less; IDs that do not fit
// wholly in the bytes the count describes, or in the buffer, are left out.
std::vector<TagId> idsOfConditionAnswer(std::int32_t result, std::span<const std::uint8_t> list,
                                        std::int32_t idCount);

// The ID of a query-by-one answer: the first 8 bytes, only for result 0.
std::optional<TagId> idOfSingleAnswer(std::int32_t result, std::span<const std::uint8_t> buffer);

// 16 upper-case hex digits, two per byte in the order received.
std::string idText(const TagId& id);

// What the status line gets after a query while the loop still runs: first a command log entry
// with the caption (when logCaption is set), then, when ownLine is set, the time followed by
// that text replaces the line.
struct QueryReport {
    std::optional<std::string> logCaption;
    std::optional<std::string> ownLine;
};
QueryReport queryReport(bool byCondition, std::int32_t result);

} // namespace vq::iso6b
