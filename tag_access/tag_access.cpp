/*
 * Turns field texts, button states and list positions of the one-shot tag operations into refusal
 * messages, driver codes and enabling flags. The functions keep no state and touch no control, so
 * the page reads its controls first and passes plain values in. Problem functions return a
 * message, or nothing when the value passes.
 */
#include "tag_access/tag_access.h"

namespace vq::tag_access {

bool passwordTooShort(std::string_view password) {
    return password.size() < 8;
}

std::optional<std::string> writeDataProblem(std::string_view dataHex) {
    // "123456" is refused: 6 digits are one and a half words. The characters themselves are not
    // checked for being hex.
    if (dataHex.empty() || dataHex.size() % 4 != 0)
        return std::string(kWordsInHex);
    if (dataHex.size() / 2 > kMaxWriteDataBytes)
        return std::string(kWriteDataTooLong);
    return std::nullopt;
}

std::optional<std::string> writeEpcProblem(std::string_view epcHex) {
    if (epcHex.size() % 4 != 0)
        return std::string(kWordsInHex);
    return std::nullopt;
}

std::optional<std::string> eraseStartProblem(std::uint8_t wordPtr, bool epcBankChosen) {
    if (wordPtr < 1 && epcBankChosen)
        return std::string(kEraseFromWordZero);
    return std::nullopt;
}

std::optional<std::string> eraseLengthProblem(long long wordCount) {
    if (wordCount < 0 || wordCount > kEraseFieldMaxWords) // a pasted "-1" would go out as 255
        return std::string(kEraseTooLong);
    return std::nullopt;
}

std::uint8_t lockAreaCode(const LockAreaButtons& b) {
    // The kill or access choice stays ticked while a bank is chosen, so it counts only together
    // with the password area.
    if (b.password && b.killPassword)
        return 0;
    if (b.password && b.accessPassword)
        return 1;
    if (b.epc)
        return 2;
    if (b.tid)
        return 3;
    if (b.user)
        return 4;
    return 0;
}

std::uint8_t lockLevelCode(const LockLevelButtons& b) {
    if (b.anyState)
        return 0;
    // Codes do not follow the screen order: "permanently" stands third there but is code 1,
    // "secured" stands second and is 2.
    if (b.permanently)
        return 1;
    if (b.secured)
        return 2;
    if (b.never)
        return 3;
    return 0;
}

std::optional<std::string> lockConfirmation(std::uint8_t levelCode, bool passwordArea) {
    if (levelCode == 1)
        return passwordArea ? "Set permanently readable and writeable Confirmed?"
                            : "Set permanently writeable Confirmed?";
    if (levelCode == 3)
        return passwordArea ? "Set never readable and writeable Confirmed?"
                            : "Set never writeable Confirmed?";
    return std::nullopt;
}

std::uint8_t easFlag(bool alarmChecked) {
    return alarmChecked ? 1 : 0;
}

std::optional<std::uint8_t> blockWordAddress(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= kUserBlockItems)
        return std::nullopt;
    // Item 6, "12 and 13", gives word 12.
    return static_cast<std::uint8_t>(2 * itemIndex);
}

EnablingConditions enablingConditions(const EnablingInputs& in) {
    const bool readUp = !in.readDown;
    const bool alarmUp = !in.checkAlarmDown;
    const bool queryUp = !in.readTagsDown;
    const bool listed = in.tagCount > 0;
    EnablingConditions c;
    c.Q = in.comReady && alarmUp && readUp;
    c.F = in.comReady && queryUp && alarmUp && readUp;
    c.T = c.F && listed;
    // Leaves out readUp: with "Read" down and a tag listed, T is false but G stays true.
    c.G = in.comReady && queryUp && listed && alarmUp;
    c.E = in.comReady && queryUp && readUp;
    return c;
}

} // namespace vq::tag_access
