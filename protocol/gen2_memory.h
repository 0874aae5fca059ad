// Where a Gen2 tag keeps what: the bank numbers and lock areas the tag commands name, the words
// of the Reserved bank, and the Protocol-Control (PC) word in front of the EPC. The reader, the
// simulator's tags and the command line's commissioning all read them here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq::proto {

// The bank numbers of the read, write and erase commands.
namespace bank {
inline constexpr std::uint8_t Reserved = 0;
inline constexpr std::uint8_t Epc = 1;
inline constexpr std::uint8_t Tid = 2;
inline constexpr std::uint8_t User = 3;
} // namespace bank

// The areas of the lock command (levels: namespace level in messages.h).
namespace area {
inline constexpr std::uint8_t KillPassword = 0;
inline constexpr std::uint8_t AccessPassword = 1;
inline constexpr std::uint8_t Epc = 2;
inline constexpr std::uint8_t Tid = 3;
inline constexpr std::uint8_t User = 4;
} // namespace area

// Reserved bank: the kill password in words 0-1, the access password in words 2-3, each most
// significant word first.
inline constexpr std::uint8_t kKillPasswordWord = 0;
inline constexpr std::uint8_t kAccessPasswordWord = 2;
inline constexpr std::uint8_t kPasswordWords = 2;

// EPC bank: StoredCRC in word 0, the PC word in word 1, the EPC from word 2.
inline constexpr std::uint8_t kPcWord = 1;
inline constexpr std::uint8_t kEpcFirstWord = 2;

namespace pc {
// Bits 15-11: the EPC's length in words.
inline constexpr unsigned kLengthShift = 11;
inline constexpr std::uint16_t kLengthBits = 0xF800;
// Bit 10: the tag has user memory. Bit 9: an XPC word follows. Both the tag's own business.
inline constexpr std::uint16_t kUserMemory = 0x0400;
inline constexpr std::uint16_t kXpc = 0x0200;
// Bit 8, the numbering system toggle: 0 for an EPCglobal EPC (GS1), 1 for an ISO AFI in bits
// 7-0. With the toggle 0, bits 7-0 are attribute bits, 0 for a plain GS1 EPC.
inline constexpr std::uint16_t kToggle = 0x0100;
inline constexpr std::uint16_t kLowBits = 0x00FF;

constexpr std::size_t epcWords(std::uint16_t pc) {
    return pc >> kLengthShift;
}

// The PC of a tag that gets a GS1 EPC of `words` words in place of what it held under `pc`: the
// new length, toggle and attribute bits 0, the tag's indicators kept.
constexpr std::uint16_t forGs1Epc(std::uint16_t pc, std::size_t words) {
    return static_cast<std::uint16_t>(words << kLengthShift | (pc & (kUserMemory | kXpc)));
}

// Whether the PC says: an EPCglobal EPC of `words` words.
constexpr bool isGs1Epc(std::uint16_t pc, std::size_t words) {
    return epcWords(pc) == words && (pc & kToggle) == 0;
}
} // namespace pc

} // namespace vq::proto
