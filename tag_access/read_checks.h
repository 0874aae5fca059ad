#pragma once

#include "protocol/messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Checks and small derivations of the tag memory read loop, on texts and already converted
// numbers; the window does the number conversions itself.
namespace vq::tag_access {

inline constexpr int kMaxWordCount = static_cast<int>(proto::kMaxReadWords);
// The target EPC buffer's size, well below the longest EPC a tag may carry: the window refuses
// longer target EPCs.
inline constexpr std::size_t kTargetEpcMaxBytes = 36;

inline constexpr const char* kPasswordTooShort =
    "Access Password Less Than 8 digit!Please input again!";
inline constexpr const char* kAddressOrLengthEmpty =
    "Start address or length is empty!Please input!";
inline constexpr const char* kWordCountOutOfRange = "Length of data must be 0 to 120 words!";
inline constexpr const char* kEpcTooLong = "EPC longer than 36 bytes (72 hex digits)!";

// Start checks of the "Read" toggle, in their order; the message to show, or none to start.
std::optional<std::string> readStartProblem(std::string_view password, std::string_view wordPtr,
                                            std::string_view wordCount);

// Per-read checks before anything is sent: a count beyond what the reader reads at once and a
// target EPC that does not fit the target buffer are refused.
std::optional<std::string> wordCountProblem(long long wordCount);
std::optional<std::string> targetEpcProblem(std::string_view epcHex);

// Memory bank 0..3 of the first ticked of the four bank buttons; none ticked gives 0.
std::uint8_t bankFromButtons(bool reserved, bool epc, bool tid, bool user);

struct MaskSettings {
    std::uint8_t enabled; // 1 or 0
    std::uint8_t address;
    std::uint8_t length;
};

// An empty mask address or mask length field means: end the operation quietly, send nothing.
bool maskFieldsFilled(std::string_view addressText, std::string_view lengthText);

// Mask settings from the two fields' values as converted from hex; only their low 8 bits count.
MaskSettings maskSettings(bool enabled, long long address, long long length);

// EPC length in bytes that goes with a target EPC text: half its length, rounded down.
int epcLengthBytes(std::string_view epcHex);

// Status text of a tag error during a read, after the time: " \"Read\" Response ErrorCode=0x.."
std::string readTagErrorStatus(int tagError, std::string_view tagErrorText);

inline constexpr const char* kReadOverStatus = " \"Read\" over";

} // namespace vq::tag_access
