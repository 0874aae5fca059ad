// Request and reply payloads (the DATA field) of the tag commands, with their limits. Each
// request type encodes itself, decodes itself from a payload (nothing when the payload does not
// have the command's shape: the reader answers 0xFD) and names what is out of range (the reader
// answers 0xFF, the host refuses before sending). docs/protocol.md shows every layout.
#pragma once

#include "protocol/codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vq::proto {

class ByteReader;
class ByteWriter;

// --- Limits -------------------------------------------------------------------------------

// An EPC is at most 31 words (the five-bit length of the PC).
inline constexpr std::size_t kMaxEpcBytes = 62;
inline constexpr std::size_t kMaxReadWords = 120;
inline constexpr std::size_t kMaxEraseWords = 120;
// One write call; the host splits it into requests that fit a frame.
inline constexpr std::size_t kMaxWriteBytes = 240;
inline constexpr std::uint8_t kMaxGen2Bank = 3; // 0 Reserved, 1 EPC, 2 TID, 3 User
inline constexpr std::uint8_t kMaxLockArea = 4; // kill pwd, access pwd, EPC, TID, User
inline constexpr std::uint8_t kMaxLockLevel = 3;
// Inventory answers as the host library hands them on: 5001 bytes of records.
inline constexpr std::size_t kInventoryListSize = 5001;

inline constexpr std::size_t kIso6bIdBytes = 8;
inline constexpr std::size_t kIso6bMaxMemory = 224; // byte addresses 0-223
inline constexpr std::size_t kIso6bMaxReadBytes = 32;
inline constexpr std::size_t kIso6bMaxWriteBytes = 32;
inline constexpr std::size_t kIso6bConditionBytes = 8;
inline constexpr std::uint8_t kMaxIso6bCondition = 3;

// Lock levels as the Gen2 Lock command's action bits: bit 1 = pwd bit, bit 0 = permalock bit.
namespace level {
inline constexpr std::uint8_t Open = 0;
inline constexpr std::uint8_t PermaOpen = 1;
inline constexpr std::uint8_t Secured = 2;
inline constexpr std::uint8_t PermaSecured = 3;
} // namespace level

enum class Iso6bCondition : std::uint8_t { Equal = 0, Unequal = 1, Greater = 2, Less = 3 };

using Iso6bId = std::array<std::uint8_t, kIso6bIdBytes>;

// Passwords travel as four bytes, most significant first.
std::uint32_t passwordFromBytes(const std::uint8_t* bytes);

// --- Gen2 target --------------------------------------------------------------------------

// The tag a targeted Gen2 command addresses. Mask flag 0: the tag whose EPC equals epc; an empty
// epc addresses the first tag that answers. Mask flag 1: any tag whose EPC bytes maskAdr ..
// maskAdr+maskLen-1 equal the same bytes of epc (maskLen 0 matches every tag).
struct G2Target {
    std::vector<std::uint8_t> epc;
    std::uint8_t maskFlag = 0;
    std::uint8_t maskAdr = 0; // bytes
    std::uint8_t maskLen = 0; // bytes

    void encode(ByteWriter& out) const;
    static G2Target decode(ByteReader& in);
    std::optional<std::string> problem() const;
    bool selects(std::span<const std::uint8_t> tagEpc) const;
    bool operator==(const G2Target&) const = default;
};

// --- Gen2 requests ------------------------------------------------------------------------

// G2Read and G2Erase: bank, word pointer, word count, access password, target.
struct G2WordsRequest {
    std::uint8_t bank = 0;
    std::uint8_t wordPtr = 0;
    std::uint8_t words = 0;
    std::uint32_t password = 0;
    G2Target target;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2WordsRequest> decode(std::span<const std::uint8_t> data);
    // maxWords: kMaxReadWords or kMaxEraseWords.
    std::optional<std::string> problem(std::size_t maxWords) const;
    bool operator==(const G2WordsRequest&) const = default;
};

// G2Write and G2WriteBlock: bank, word pointer, word count, access password, target, words.
struct G2WriteRequest {
    std::uint8_t bank = 0;
    std::uint8_t wordPtr = 0;
    std::uint32_t password = 0;
    G2Target target;
    std::vector<std::uint8_t> data; // 2 x word count bytes, each word high byte first

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2WriteRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const G2WriteRequest&) const = default;
};
// The most data bytes (even) one write request can carry beside a target of this EPC length.
std::size_t maxWriteBytesPerRequest(std::size_t epcLength);

// G2Lock: area, level, access password, target.
struct G2LockRequest {
    std::uint8_t area = 0;
    std::uint8_t level = 0;
    std::uint32_t password = 0;
    G2Target target;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2LockRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const G2LockRequest&) const = default;
};

// G2Kill (the kill password) and G2ReadProtect (the access password): password, target.
struct G2PasswordTargetRequest {
    std::uint32_t password = 0;
    G2Target target;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2PasswordTargetRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const { return target.problem(); }
    bool operator==(const G2PasswordTargetRequest&) const = default;
};

// G2ReadProtectAny and G2ReadUnprotect: the access password alone.
struct G2PasswordRequest {
    std::uint32_t password = 0;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2PasswordRequest> decode(std::span<const std::uint8_t> data);
    bool operator==(const G2PasswordRequest&) const = default;
};

// G2WriteEpc: access password, EPC length in bytes, EPC. Goes to the first tag that answers.
struct G2WriteEpcRequest {
    std::uint32_t password = 0;
    std::vector<std::uint8_t> epc;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2WriteEpcRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const G2WriteEpcRequest&) const = default;
};

// G2SetEas: flag (0 clear, 1 set), access password, target.
struct G2EasRequest {
    std::uint8_t eas = 0;
    std::uint32_t password = 0;
    G2Target target;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2EasRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const G2EasRequest&) const = default;
};

// G2LockUserBlock: word address of the block (even), access password, target.
struct G2BlockLockRequest {
    std::uint8_t blockWordAdr = 0;
    std::uint32_t password = 0;
    G2Target target;

    std::vector<std::uint8_t> encode() const;
    static std::optional<G2BlockLockRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const G2BlockLockRequest&) const = default;
};

// --- 18000-6B requests --------------------------------------------------------------------

// B6InventoryCondition: condition, start address, mask, 8 content bytes.
struct B6ConditionRequest {
    std::uint8_t condition = 0;
    std::uint8_t startAddress = 0;
    std::uint8_t mask = 0; // bit 7 = first content byte
    std::array<std::uint8_t, kIso6bConditionBytes> content{};

    std::vector<std::uint8_t> encode() const;
    static std::optional<B6ConditionRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    // Whether a tag with this memory matches: the bytes from the start address where the mask
    // bit is set, compared with the content as the condition says (greater and less as one
    // big-endian unsigned number of those bytes). A compared byte past the memory: no match.
    bool matches(std::span<const std::uint8_t> memory) const;
    bool operator==(const B6ConditionRequest&) const = default;
};

// B6Read: ID, start address, byte count.
struct B6ReadRequest {
    Iso6bId id{};
    std::uint8_t startAddress = 0;
    std::uint8_t count = 0;

    std::vector<std::uint8_t> encode() const;
    static std::optional<B6ReadRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const B6ReadRequest&) const = default;
};

// B6Write: ID, start address, the bytes.
struct B6WriteRequest {
    Iso6bId id{};
    std::uint8_t startAddress = 0;
    std::vector<std::uint8_t> data;

    std::vector<std::uint8_t> encode() const;
    static std::optional<B6WriteRequest> decode(std::span<const std::uint8_t> data);
    std::optional<std::string> problem() const;
    bool operator==(const B6WriteRequest&) const = default;
};

// B6LockByte and B6CheckLock: ID, byte address.
struct B6ByteRequest {
    Iso6bId id{};
    std::uint8_t address = 0;

    std::vector<std::uint8_t> encode() const;
    static std::optional<B6ByteRequest> decode(std::span<const std::uint8_t> data);
    bool operator==(const B6ByteRequest&) const = default;
};

// Byte addresses of the 18000-6B commands come from the API as 32-bit values.
std::optional<std::string> iso6bAddressProblem(std::int32_t address);

// --- Replies ------------------------------------------------------------------------------

// How many DATA bytes a reply with this status carries, given okLength for status 0x00: a tag
// error carries the tag's code, a B6Write stopped at a locked byte the count written so far,
// every other status nothing. Inventory answers are multi-frame and not covered here.
std::size_t replyDataLength(Cmd cmd, std::uint8_t status, std::size_t okLength);

// Statuses that end an inventory answer and carry records (the last frame of a G2Inventory or
// B6InventoryCondition answer); NoTag carries an empty record list.
bool endsInventoryWithRecords(std::uint8_t status);
bool endsIso6bInventoryWithRecords(std::uint8_t status);

// Results of Inventory_G2 and inventory2_6B whose list holds records: those that end an answer,
// and "more data", with which the driver ends when the list overflowed (it keeps the records
// that fit). Any int, as the C API returns it.
bool inventoryResultCarriesRecords(std::int32_t result);
bool iso6bInventoryResultCarriesIds(std::int32_t result);

// The EPCs of an Inventory_G2 list, in the order received: records lie back to back from the
// first byte, a length byte L and L EPC bytes. Only the first totalLength bytes are looked at
// (never more than the list or kInventoryListSize holds); a record running past that end is
// dropped, and every record after it. Nothing for a result without records or a count <= 0.
std::vector<std::span<const std::uint8_t>> inventoryListEpcs(std::int32_t result,
                                                             std::span<const std::uint8_t> list,
                                                             std::int32_t totalLength,
                                                             std::int32_t tagCount);

// One record of an Inventory_G2 list as the window, the read stream and vq-uhf show it.
struct InventoryRecord {
    std::string epcHex;    // upper-case hex of the EPC bytes, without the length byte
    std::string lengthHex; // the length byte, two hex digits
};
// The records of the list by the rules of inventoryListEpcs.
std::vector<InventoryRecord> inventoryRecords(std::int32_t result,
                                              std::span<const std::uint8_t> list,
                                              std::int32_t totalLength, std::int32_t tagCount);

// The mask of a B6InventoryCondition that compares the first wholeBytes bytes of the condition:
// one bit per byte, the first byte the highest bit; 0 (compare nothing) past 8 bytes.
std::uint8_t iso6bConditionMask(std::size_t wholeBytes);

// An inventory reply frame's DATA: the frame's index in its answer (0 for the first frame, one
// more for each frame after it, wrapping after 255), a record count, then that many records,
// whole records only. The index lets a host see a frame that was spoiled or lost on the way.
// A G2 record is the EPC length L and L EPC bytes; an 18000-6B record is an 8-byte ID.
std::vector<std::uint8_t> epcRecord(std::span<const std::uint8_t> epc);
// Packs encoded records into as few frame payloads as fit, numbered from 0; at least one (a
// count of 0 when there are no records: the DATA of a "no tag" answer).
std::vector<std::vector<std::uint8_t>>
packInventoryRecords(const std::vector<std::vector<std::uint8_t>>& records);

struct InventoryPayload {
    std::uint8_t frameIndex = 0;
    std::vector<std::span<const std::uint8_t>> records; // encoded records, in order
};
// The index and records of one payload, or nothing when the payload is not exactly what its
// count says. recordSize: 0 for G2 records (length byte first), kIso6bIdBytes for 18000-6B IDs.
std::optional<InventoryPayload> splitInventoryRecords(std::span<const std::uint8_t> payload,
                                                      std::size_t recordSize);

} // namespace vq::proto
