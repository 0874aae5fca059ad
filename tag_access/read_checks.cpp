/*
 * Decides from plain texts and numbers whether a tag read may start or be sent, and derives the
 * small values that go with it. The check functions return the message to show, or nothing when
 * the input passes. No state is kept, so the order of checks is up to the caller, and number
 * conversion has to happen before the numeric ones.
 */
#include "tag_access/read_checks.h"
#include "protocol/hex.h"

namespace vq::tag_access {

std::optional<std::string> readStartProblem(std::string_view password, std::string_view wordPtr,
                                            std::string_view wordCount) {
    if (password.size() < 8) {
        return std::string(kPasswordTooShort);
    }
    if (wordPtr.empty() || wordCount.empty()) {
        return std::string(kAddressOrLengthEmpty);
    }
    return std::nullopt;
}

std::optional<std::string> wordCountProblem(long long wordCount) {
    if (wordCount < 0 || wordCount > kMaxWordCount) {
        return std::string(kWordCountOutOfRange);
    }
    return std::nullopt;
}

std::optional<std::string> targetEpcProblem(std::string_view epcHex) {
    // Counts characters, not bytes: 72 pass and 73 are refused, although 73 halves to 36 bytes.
    if (epcHex.size() > 2 * kTargetEpcMaxBytes) {
        return std::string(kEpcTooLong);
    }
    return std::nullopt;
}

std::uint8_t bankFromButtons(bool reserved, bool epc, bool tid, bool user) {
    if (reserved) {
        return 0;
    }
    if (epc) {
        return 1;
    }
    if (tid) {
        return 2;
    }
    if (user) {
        return 3;
    }
    return 0;
}

bool maskFieldsFilled(std::string_view addressText, std::string_view lengthText) {
    return !addressText.empty() && !lengthText.empty();
}

MaskSettings maskSettings(bool enabled, long long address, long long length) {
    // The mask keeps the low byte, so 0x1FF becomes 0xFF and 0x100 becomes 0.
    return {static_cast<std::uint8_t>(enabled ? 1 : 0), static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>(length & 0xFF)};
}

int epcLengthBytes(std::string_view epcHex) {
    return static_cast<int>(epcHex.size() / 2);
}

std::string readTagErrorStatus(int tagError, std::string_view tagErrorText) {
    return " \"Read\" Response ErrorCode=0x" +
           proto::hexDigits(static_cast<std::uint32_t>(tagError)) + "(" +
           std::string(tagErrorText) + ")";
}

} // namespace vq::tag_access
