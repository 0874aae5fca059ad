#pragma once

#include "protocol/messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The checks, codes, questions and enabling rule of the one-shot operations on a chosen EPC
// Class-1 Generation-2 tag (write, block write, erase, lock, kill, EPC write, read protection,
// EAS alarm, user block lock), on texts and converted numbers; the window reads the controls.
namespace vq::tag_access {

// The buffers the page hands to the driver: tag memory data of the read, write and block write,
// and the new EPC of "Write EPC". Both leave room beyond what the driver writes.
inline constexpr std::size_t kTagDataBufferBytes = 321;
static_assert(kTagDataBufferBytes >= 2 * proto::kMaxReadWords,
              "the longest read the window asks for must fit");
inline constexpr std::size_t kNewEpcBufferBytes = 101;

// Message texts, exactly as the operator sees them.
inline constexpr const char* kWordsInHex =
    "Please input Data in words in hexadecimal form!\r\nFor example: 1234\u3001"
    "12345678";
inline constexpr const char* kEraseFromWordZero =
    "the length of start Address of erasing EPC area is equal or greater than 0x01!";
inline constexpr const char* kEraseTooLong =
    "erasing length is equal or lesser than 16 word!Please input again!";
inline constexpr const char* kKillPasswordTooShort =
    "Kill Password Less Than 8 digit!Please input again!";
inline constexpr const char* kKillConfirmation = "Kill the Tag  Confirmed?";
// The data byte count travels in one byte: longer data is refused before anything is sent.
inline constexpr const char* kWriteDataTooLong =
    "Write data longer than 255 bytes (510 hex digits)!Please input again!";
// Typed text in the block list that names none of its items locks nothing.
inline constexpr const char* kNoBlockChosen =
    "Please choose the block to lock from the list (0 and 1 to 12 and 13)!";

inline constexpr std::size_t kMaxWriteDataBytes = 255;
// What "Block Erase" takes from the length field, well below what the reader takes in one erase.
inline constexpr long long kEraseFieldMaxWords = 16;

// An access (or kill) password text shorter than 8 characters.
bool passwordTooShort(std::string_view password);

// Write data (write and block write): empty, or not whole words of 4 hex digits, or more bytes
// than the count byte can carry.
std::optional<std::string> writeDataProblem(std::string_view dataHex);

// The new EPC of "Write EPC": whole words only; an empty text passes (length 0).
std::optional<std::string> writeEpcProblem(std::string_view epcHex);

// Block erase, in this order: never from word 0 of the EPC bank (its CRC), then at most
// kEraseFieldMaxWords words (the count is converted between the two checks).
std::optional<std::string> eraseStartProblem(std::uint8_t wordPtr, bool epcBankChosen);
std::optional<std::string> eraseLengthProblem(long long wordCount);

// Memory lock. The area buttons of "Set Protect For Reading Or Writing" and the two password
// buttons; the code of the first matching row: kill password 0, access password 1, EPC 2, TID 3,
// User 4, nothing that matches 0.
struct LockAreaButtons {
    bool password = false; // P_Reserve
    bool killPassword = false;
    bool accessPassword = false;
    bool epc = false;
    bool tid = false;
    bool user = false;
};
std::uint8_t lockAreaCode(const LockAreaButtons& buttons);

// The four level buttons of the group that applies (passwords: "Lock of Password", banks: "Lock
// of EPC TID and User Bank"), top to bottom: the Gen2 Lock action bits, pwd-write high and
// permalock low: open 0, permanently open 1, secured 2, never 3; none ticked 0.
struct LockLevelButtons {
    bool anyState = false;    // NoProect / NoProect2
    bool secured = false;     // Proect / Proect2
    bool permanently = false; // Always / Always2
    bool never = false;       // AlwaysNot / AlwaysNot2
};
std::uint8_t lockLevelCode(const LockLevelButtons& buttons);

// The question asked before a permanent level (codes 1 and 3), by the kind of area.
std::optional<std::string> lockConfirmation(std::uint8_t levelCode, bool passwordArea);

// EAS alarm flag and the word address of a user block (item j of the block list is words 2j and
// 2j+1); no item (typed text that matches none) gives no address.
std::uint8_t easFlag(bool alarmChecked);
inline constexpr int kUserBlockItems = 7; // "0 and 1" .. "12 and 13"
std::optional<std::uint8_t> blockWordAddress(int itemIndex);

// The enabling rule of the tag-access page. Its inputs: a port is open, the three toggles and
// the number of tags in the inventory list.
struct EnablingInputs {
    bool comReady = false;
    bool readTagsDown = false;
    bool readDown = false;
    bool checkAlarmDown = false;
    int tagCount = 0;
};
struct EnablingConditions {
    bool Q = false; // port open, "Check Alarm" and "Read" up: "Read Tags"
    bool F = false; // Q and "Read Tags" up: operations that need no listed tag
    bool T = false; // F and a listed tag: operations on a chosen tag
    bool G = false; // "Tags read" with "Read": "Read" may be down, so it can stop its own loop
    bool E = false; // "EAS Alarm": "Check Alarm" may be down, so it can stop its own loop
    bool operator==(const EnablingConditions&) const = default;
};
EnablingConditions enablingConditions(const EnablingInputs& in);

} // namespace vq::tag_access
