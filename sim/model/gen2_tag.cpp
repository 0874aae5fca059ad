/*
 * Holds a Gen2 tag's memory banks and decides whether each access may read or change them. read
 * and write ask fieldAccess to weigh the lock bits of the fields touched against the offered
 * password, then check the bank's end and only then report locks. The EPC bank is the source for
 * the EPC: the constructor, write and writeEpc change its words and then call refreshEpc, which
 * rebuilds epc_ and the CRC in word 0. lock and permalockUserBlock check no password; that is up
 * to the caller.
 */
#include "sim/model/gen2_tag.h"

#include <algorithm>
#include <stdexcept>

namespace vq::sim {

namespace {

std::vector<std::uint16_t> toWords(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    return words;
}

constexpr std::uint16_t kPcUmi = proto::pc::kUserMemory;
constexpr unsigned kPcLengthShift = proto::pc::kLengthShift;
constexpr std::uint16_t kPcLengthBits = proto::pc::kLengthBits;

constexpr std::size_t kKillWord = proto::kKillPasswordWord;
constexpr std::size_t kAccessWord = proto::kAccessPasswordWord;
constexpr std::size_t kReservedWords = kAccessWord + proto::kPasswordWords;

// Tests whether two half-open word ranges overlap: words 1 and 2 touch a field at 0 of size 2,
// since 1 < 2 and 0 < 3, while words 2 and 3 do not, since 2 < 2 fails.
bool touches(std::size_t pointer, std::size_t count, std::size_t first, std::size_t size) {
    return pointer < first + size && first < pointer + count;
}

// Index 0 is the high half: with the word 0xABCD, 0x11112222 becomes 0xABCD2222 at index 0 and
// 0x1111ABCD at index 1.
std::uint32_t replaceWord(std::uint32_t value, std::size_t index, std::uint16_t word) {
    return index == 0 ? (value & 0x0000FFFFu) | std::uint32_t{word} << 16
                      : (value & 0xFFFF0000u) | word;
}

} // namespace

// CRC-16 with polynomial 0x1021, high bit first, started at 0xFFFF and inverted at the end. No
// bytes at all give 0x0000, the inverted start value.
std::uint16_t gen2Crc16(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

Gen2Tag::Gen2Tag(std::vector<std::uint8_t> epc, const std::vector<std::uint8_t>& tid,
                 const std::vector<std::uint8_t>& user, std::uint32_t killPassword,
                 std::uint32_t accessPassword)
    : tid_(toWords(tid)), tidAsMade_(tid), user_(toWords(user)), killPassword_(killPassword),
      accessPassword_(accessPassword) {
    // The members are already built here; toWords reads whole pairs only, so an odd length has
    // just lost its last byte. The EPC limit has to hold before the copy below, which does not
    // check the bank's size.
    if (epc.size() % 2 != 0 || epc.size() > proto::kMaxEpcBytes || tid.size() % 2 != 0 ||
        user.size() % 2 != 0) {
        throw std::invalid_argument("Gen2 tag memory must be whole words");
    }
    // A short TID is padded with zero words, while tidAsMade_ keeps the bytes as given.
    if (tid_.size() < kMinTidWords) {
        tid_.resize(kMinTidWords, 0);
    }
    const auto epcWords = toWords(epc);
    std::copy(epcWords.begin(), epcWords.end(), epcBank_.begin() + 2);
    // The PC word carries the EPC length in words, so a 12-byte EPC stores 6, plus a flag when the
    // tag has user memory. It must be set before refreshEpc, which reads the length back.
    epcBank_[1] = static_cast<std::uint16_t>(epcWords.size() << kPcLengthShift |
                                             (user_.empty() ? 0 : kPcUmi));
    refreshEpc();
}

void Gen2Tag::refreshEpc() {
    // The length comes from the PC word, not from how much was written: a write that sets it to 0
    // leaves an empty EPC.
    const std::size_t words = pc() >> kPcLengthShift;
    epc_.clear();
    for (std::size_t i = 0; i < words; ++i) {
        epc_.push_back(static_cast<std::uint8_t>(epcBank_[2 + i] >> 8));
        epc_.push_back(static_cast<std::uint8_t>(epcBank_[2 + i] & 0xFF));
    }
    std::vector<std::uint8_t> covered{static_cast<std::uint8_t>(pc() >> 8),
                                      static_cast<std::uint8_t>(pc() & 0xFF)};
    covered.insert(covered.end(), epc_.begin(), epc_.end());
    epcBank_[0] = gen2Crc16(covered);
}

std::size_t Gen2Tag::bankSize(Bank bank) const {
    switch (bank) {
    case Bank::Reserved:
        return kReservedWords;
    case Bank::Epc:
        return kEpcBankWords;
    case Bank::Tid:
        return tid_.size();
    case Bank::User:
        return user_.size();
    }
    return 0;
}

std::vector<std::uint16_t> Gen2Tag::bankWords(Bank bank) const {
    switch (bank) {
    case Bank::Reserved:
        return {static_cast<std::uint16_t>(killPassword_ >> 16),
                static_cast<std::uint16_t>(killPassword_ & 0xFFFF),
                static_cast<std::uint16_t>(accessPassword_ >> 16),
                static_cast<std::uint16_t>(accessPassword_ & 0xFFFF)};
    case Bank::Epc:
        return {epcBank_.begin(), epcBank_.end()};
    case Bank::Tid:
        return tid_;
    case Bank::User:
        return user_;
    }
    return {};
}

Access Gen2Tag::fieldAccess(Bank bank, std::size_t wordPointer, std::size_t wordCount,
                            std::uint32_t offeredPassword, bool forWriting) const {
    // The password fields guard reading and writing, the bank fields writing only; each field
    // the words touch decides on its own.
    std::vector<LockField> fields;
    if (bank == Bank::Reserved) {
        if (touches(wordPointer, wordCount, kKillWord, proto::kPasswordWords)) {
            fields.push_back(LockField::Kill);
        }
        if (touches(wordPointer, wordCount, kAccessWord, proto::kPasswordWords)) {
            fields.push_back(LockField::Access);
        }
    } else if (forWriting) {
        fields.push_back(bank == Bank::Epc   ? LockField::Epc
                         : bank == Bank::Tid ? LockField::Tid
                                             : LockField::User);
    }
    // The secured state is asked for first; a permalocked field is one it cannot open.
    Access access = Access::Ok;
    for (LockField field : fields) {
        const LockBits bits = lockBits(field);
        // A permalocked field does not end the loop, so a wrong password for a later field still
        // wins: with the kill field permalocked and the access field password-locked, a wrong
        // password over both gives PasswordWrong, not Locked.
        if (bits == lock::PermaLocked) {
            access = Access::Locked;
        } else if (bits.pwd && !securedWith(offeredPassword)) {
            return Access::PasswordWrong;
        }
    }
    return access;
}

ReadResult Gen2Tag::read(Bank bank, std::size_t wordPointer, std::size_t wordCount,
                         std::uint32_t offeredPassword) const {
    const Access access = fieldAccess(bank, wordPointer, wordCount, offeredPassword, false);
    if (access == Access::PasswordWrong) {
        return {access, {}};
    }
    const std::size_t size = bankSize(bank);
    // wordPointer is compared first so that the unsigned subtraction cannot wrap. With 4 words,
    // pointer 3 and count 2 fail as 2 > 1; pointer 4 with count 0 passes.
    if (wordPointer > size || wordCount > size - wordPointer) {
        return {Access::Overrun, {}};
    }
    if (access != Access::Ok) {
        return {access, {}};
    }
    const auto words = bankWords(bank);
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(wordPointer);
    return {Access::Ok, {first, first + static_cast<std::ptrdiff_t>(wordCount)}};
}

Access Gen2Tag::write(Bank bank, std::size_t wordPointer, std::span<const std::uint16_t> words,
                      std::uint32_t offeredPassword) {
    // In the reader's order: the secured state, then the bank's end, then locks.
    const Access access = fieldAccess(bank, wordPointer, words.size(), offeredPassword, true);
    if (access == Access::PasswordWrong) {
        return access;
    }
    const std::size_t size = bankSize(bank);
    if (wordPointer > size || words.size() > size - wordPointer) {
        return Access::Overrun;
    }
    if (access != Access::Ok) {
        return access;
    }
    // The TID is written at the factory and locked there.
    if (bank == Bank::Tid) {
        return Access::Locked;
    }
    if (bank == Bank::User) {
        // One word in a permalocked block refuses the whole write, including the words outside
        // that block.
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (userBlockPermalocked(wordPointer + i)) {
                return Access::Locked;
            }
        }
    }
    // Every word may be written: only now does anything change.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t at = wordPointer + i;
        switch (bank) {
        case Bank::Reserved:
            if (at < kAccessWord) {
                killPassword_ = replaceWord(killPassword_, at - kKillWord, words[i]);
            } else {
                accessPassword_ = replaceWord(accessPassword_, at - kAccessWord, words[i]);
            }
            break;
        case Bank::Epc:
            epcBank_[at] = words[i];
            break;
        case Bank::Tid:
            break;
        case Bank::User:
            user_[at] = words[i];
            break;
        }
    }
    if (bank == Bank::Epc) {
        // StoredCRC follows PC and EPC, also over a write to word 0.
        refreshEpc();
    }
    return Access::Ok;
}

Access Gen2Tag::writeEpc(std::span<const std::uint8_t> epc, std::uint32_t offeredPassword) {
    const auto epcWords = toWords(epc);
    // Length faults come before the password here, unlike in write. The CRC and the PC take the
    // first two words of the bank, hence the 2.
    if (epc.size() % 2 != 0 || epcWords.size() > kEpcBankWords - 2) {
        return Access::Overrun;
    }
    if (const Access access = fieldAccess(Bank::Epc, 1, 1 + epcWords.size(), offeredPassword, true);
        access != Access::Ok) {
        return access;
    }
    // Just the length bits change; the other PC bits stay. When 6 EPC words replace 8, words 8 and
    // 9 of the bank keep their old values, but refreshEpc no longer counts them.
    epcBank_[1] =
        static_cast<std::uint16_t>((pc() & ~kPcLengthBits) | epcWords.size() << kPcLengthShift);
    std::copy(epcWords.begin(), epcWords.end(), epcBank_.begin() + 2);
    refreshEpc();
    return Access::Ok;
}

Access Gen2Tag::lock(LockField field, LockBits bits) {
    const LockBits now = lockBits(field);
    // perma makes a state final, whichever it is; asking for the bits already set still gives Ok.
    if (now.perma && now != bits) {
        return Access::Locked;
    }
    setLockBits(field, bits);
    return Access::Ok;
}

Access Gen2Tag::permalockUserBlock(std::size_t wordAddress) {
    // Blocks are two words long and either address selects one: 5 rounds down to 4, so block 2 is
    // locked if user memory has at least 6 words. An odd last word forms no complete block and
    // gives Overrun.
    const std::size_t first = wordAddress - wordAddress % 2;
    if (first + 2 > user_.size()) {
        return Access::Overrun;
    }
    userBlockLocks_.insert(first / 2);
    return Access::Ok;
}

} // namespace vq::sim
