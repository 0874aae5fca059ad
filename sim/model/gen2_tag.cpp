#include "sim/model/gen2_tag.h"

#include <algorithm>
#include <stdexcept>

namespace vq::sim {

namespace {

std::vector<std::uint16_t> toWords(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    return words;
}

void appendWords(std::vector<std::uint16_t>& words, std::uint32_t value) {
    words.push_back(static_cast<std::uint16_t>(value >> 16));
    words.push_back(static_cast<std::uint16_t>(value & 0xFFFF));
}

constexpr std::uint16_t kPcUmi = 0x0400; // user memory indicator

} // namespace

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
    : epc_(std::move(epc)), tid_(toWords(tid)), user_(toWords(user)), killPassword_(killPassword),
      accessPassword_(accessPassword) {
    if (epc_.size() % 2 != 0 || epc_.size() > kMaxEpcBytes || tid.size() % 2 != 0 ||
        user.size() % 2 != 0) {
        throw std::invalid_argument("Gen2 tag memory must be whole words");
    }
    if (tid_.size() < kMinTidWords) {
        tid_.resize(kMinTidWords, 0);
    }
}

std::uint16_t Gen2Tag::pc() const {
    const auto lengthWords = static_cast<std::uint16_t>(epc_.size() / 2);
    return static_cast<std::uint16_t>(lengthWords << 11 | (user_.empty() ? 0 : kPcUmi));
}

std::uint16_t Gen2Tag::storedCrc() const {
    const std::uint16_t pcWord = pc();
    std::vector<std::uint8_t> covered{static_cast<std::uint8_t>(pcWord >> 8),
                                      static_cast<std::uint8_t>(pcWord & 0xFF)};
    covered.insert(covered.end(), epc_.begin(), epc_.end());
    return gen2Crc16(covered);
}

std::vector<std::uint16_t> Gen2Tag::bankWords(Bank bank) const {
    switch (bank) {
    case Bank::Reserved: {
        std::vector<std::uint16_t> words;
        appendWords(words, killPassword_);
        appendWords(words, accessPassword_);
        return words;
    }
    case Bank::Epc: {
        std::vector<std::uint16_t> words{storedCrc(), pc()};
        const auto epcWords = toWords(epc_);
        words.insert(words.end(), epcWords.begin(), epcWords.end());
        return words;
    }
    case Bank::Tid:
        return tid_;
    case Bank::User:
        return user_;
    }
    return {};
}

ReadResult Gen2Tag::read(Bank bank, std::size_t wordPointer, std::size_t wordCount,
                         std::uint32_t offeredPassword) const {
    const auto words = bankWords(bank);
    if (wordPointer > words.size() || wordCount > words.size() - wordPointer) {
        return {ReadOutcome::Overrun, {}};
    }
    if (bank == Bank::Reserved) {
        // Words 0-1 are the kill password, 2-3 the access password; each read-locked field the
        // run touches decides on its own.
        const std::size_t end = wordPointer + wordCount;
        for (LockField field : {LockField::Kill, LockField::Access}) {
            const std::size_t first = field == LockField::Kill ? 0 : 2;
            if (wordPointer >= first + 2 || end <= first) {
                continue;
            }
            const LockBits bits = lockBits(field);
            if (bits == lock::PermaLocked) {
                return {ReadOutcome::Locked, {}};
            }
            if (bits.pwd && !securedWith(offeredPassword)) {
                return {ReadOutcome::PasswordWrong, {}};
            }
        }
    }
    const auto first = words.begin() + static_cast<std::ptrdiff_t>(wordPointer);
    return {ReadOutcome::Ok, {first, first + static_cast<std::ptrdiff_t>(wordCount)}};
}

} // namespace vq::sim
