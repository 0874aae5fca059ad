// An EPC Class-1 Generation-2 tag: its four memory banks, the lock state the Lock command
// leaves on each field, passwords, kill, read protection, the EAS bit and permalocked user
// blocks. The reader model asks it for memory; it decides what the tag would allow.
#pragma once

#include "protocol/gen2_memory.h"
#include "protocol/messages.h"

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace vq::sim {

enum class Bank : std::uint8_t {
    Reserved = proto::bank::Reserved,
    Epc = proto::bank::Epc,
    Tid = proto::bank::Tid,
    User = proto::bank::User,
};

// Fields the Lock command acts on, by the codes of its payload.
enum class LockField : std::uint8_t {
    Kill = proto::area::KillPassword,
    Access = proto::area::AccessPassword,
    Epc = proto::area::Epc,
    Tid = proto::area::Tid,
    User = proto::area::User,
};
inline constexpr std::size_t kLockFieldCount = proto::kMaxLockArea + 1;

// The two action bits of one field. For the passwords the first bit guards reading and
// writing, for the banks writing only; the second makes the setting permanent.
struct LockBits {
    bool pwd = false;
    bool perma = false;
    bool operator==(const LockBits&) const = default;
};

namespace lock {
inline constexpr LockBits Unlocked{false, false};
inline constexpr LockBits PermaUnlocked{false, true};
inline constexpr LockBits Locked{true, false};
inline constexpr LockBits PermaLocked{true, true};
} // namespace lock

// Lock settings and fields by the names scenario files and dumps give them.
inline constexpr std::pair<const char*, LockBits> kLockSettingNames[] = {
    {"unlocked", lock::Unlocked},
    {"permaunlocked", lock::PermaUnlocked},
    {"locked", lock::Locked},
    {"permalocked", lock::PermaLocked},
};
inline constexpr std::pair<const char*, LockField> kLockFieldNames[] = {
    {"kill", LockField::Kill}, {"access", LockField::Access}, {"epc", LockField::Epc},
    {"tid", LockField::Tid},   {"user", LockField::User},
};

// A lock level of the wire (bit 1 pwd, bit 0 permalock) as the two bits.
inline LockBits lockBitsOfLevel(std::uint8_t level) {
    return {(level & 0x02) != 0, (level & 0x01) != 0};
}

// What the tag makes of one memory access (read, write, erase, lock).
enum class Access {
    Ok,
    PasswordWrong, // the words need the secured state and the password does not give it
    Overrun,       // the words run past the end of the bank
    Locked,        // a field or block that can never be accessed this way
};

struct ReadResult {
    Access outcome = Access::Ok;
    std::vector<std::uint16_t> words;
};

// The TID bank always holds at least this many words; shorter TIDs are padded with zero words,
// so that a read of the usual 12 words succeeds on every tag.
inline constexpr std::size_t kMinTidWords = 12;
// StoredCRC, PC and room for the longest EPC: words 0..32 exist on every tag, whatever the
// PC's length bits say.
inline constexpr std::size_t kEpcBankWords = 2 + proto::kMaxEpcBytes / 2;

class Gen2Tag {
public:
    // epc: an even number of bytes, at most proto::kMaxEpcBytes; tid and user: even byte counts.
    Gen2Tag(std::vector<std::uint8_t> epc, const std::vector<std::uint8_t>& tid,
            const std::vector<std::uint8_t>& user, std::uint32_t killPassword = 0,
            std::uint32_t accessPassword = 0);

    // The EPC as long as the PC's length bits say.
    const std::vector<std::uint8_t>& epc() const { return epc_; }
    std::uint16_t pc() const { return epcBank_[1]; }
    // The TID the tag was made with (the bank may pad it with zero words).
    const std::vector<std::uint8_t>& tid() const { return tidAsMade_; }
    std::uint16_t storedCrc() const { return epcBank_[0]; }
    // The whole bank as the tag holds it.
    std::vector<std::uint16_t> bankWords(Bank bank) const;

    std::uint32_t killPassword() const { return killPassword_; }
    std::uint32_t accessPassword() const { return accessPassword_; }

    LockBits lockBits(LockField field) const { return locks_[static_cast<std::size_t>(field)]; }
    void setLockBits(LockField field, LockBits bits) {
        locks_[static_cast<std::size_t>(field)] = bits;
    }
    // The Lock command: a field whose permalock bit is set keeps its bits; setting the same
    // bits again is no change and succeeds.
    Access lock(LockField field, LockBits bits);

    // A tag whose access password is zero goes to the secured state on its own; any other needs
    // its password.
    bool securedWith(std::uint32_t offeredPassword) const {
        return accessPassword_ == 0 || offeredPassword == accessPassword_;
    }

    bool killed() const { return killed_; }
    void setKilled(bool killed) { killed_ = killed; }
    bool readProtected() const { return readProtected_; }
    void setReadProtected(bool on) { readProtected_ = on; }
    bool eas() const { return eas_; }
    void setEas(bool on) { eas_ = on; }

    // User memory is permalocked in blocks of two words; a block is named by its first word.
    bool userBlockPermalocked(std::size_t wordAddress) const {
        return userBlockLocks_.contains(wordAddress / 2);
    }
    // Overrun when the block's words are not both inside the user memory.
    Access permalockUserBlock(std::size_t wordAddress);

    // Singulation: killed and read-protected tags do not answer an inventory or a targeted
    // command.
    bool answers() const { return !killed_ && !readProtected_; }

    ReadResult read(Bank bank, std::size_t wordPointer, std::size_t wordCount,
                    std::uint32_t offeredPassword) const;
    // Writes all the words or, when any of them may not be written, none.
    Access write(Bank bank, std::size_t wordPointer, std::span<const std::uint16_t> words,
                 std::uint32_t offeredPassword);
    // A new EPC from word 2 on, its length in the PC and a new StoredCRC; the EPC field's lock
    // decides as for a write.
    Access writeEpc(std::span<const std::uint8_t> epc, std::uint32_t offeredPassword);

private:
    std::size_t bankSize(Bank bank) const;
    // Whether the password fields or the bank field the words touch let them be accessed.
    Access fieldAccess(Bank bank, std::size_t wordPointer, std::size_t wordCount,
                       std::uint32_t offeredPassword, bool forWriting) const;
    // StoredCRC and the EPC as the PC's length bits and the EPC words now say.
    void refreshEpc();

    std::array<std::uint16_t, kEpcBankWords> epcBank_{};
    std::vector<std::uint8_t> epc_;
    std::vector<std::uint16_t> tid_;
    std::vector<std::uint8_t> tidAsMade_;
    std::vector<std::uint16_t> user_;
    std::uint32_t killPassword_;
    std::uint32_t accessPassword_;
    std::array<LockBits, kLockFieldCount> locks_{};
    bool killed_ = false;
    bool readProtected_ = false;
    bool eas_ = false;
    std::set<std::size_t> userBlockLocks_;
};

// CRC-16 of EPC Gen2 (poly 0x1021, init 0xFFFF, result complemented), as in StoredCRC.
std::uint16_t gen2Crc16(const std::vector<std::uint8_t>& bytes);

} // namespace vq::sim
