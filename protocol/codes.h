// Command, status and baud codes of the reader wire protocol (docs/protocol.md).
#pragma once

#include <cstdint>
#include <optional>

namespace vq::proto {

// Host -> reader command codes. The reply echoes the code.
enum class Cmd : std::uint8_t {
    // Reader configuration
    GetInfo = 0x10,
    SetAddress = 0x11,
    SetPower = 0x12,
    SetFrequency = 0x13,
    SetBaud = 0x14,
    SetScanTime = 0x15,
    // The first request of every connection: no answer to an earlier request follows its reply.
    Connect = 0x16,
    // EPC Class-1 Generation-2
    G2Inventory = 0x20,
    G2Read = 0x21,
    G2Write = 0x22,
    G2WriteBlock = 0x23,
    G2Erase = 0x24,
    G2Lock = 0x25,
    G2Kill = 0x26,
    G2WriteEpc = 0x27,
    G2ReadProtect = 0x28,
    G2ReadProtectAny = 0x29,
    G2ReadUnprotect = 0x2A,
    G2CheckReadProtect = 0x2B,
    G2SetEas = 0x2C,
    G2CheckEas = 0x2D,
    G2LockUserBlock = 0x2E,
    // ISO 18000-6B
    B6InventoryOne = 0x40,
    B6InventoryCondition = 0x41,
    B6Read = 0x42,
    B6Write = 0x43,
    B6LockByte = 0x44,
    B6CheckLock = 0x45,
};

// Reply status codes reported by the reader (0x00-0x2F, 0xEE, 0xFA-0xFF) and result codes the
// driver adds for transport failures (0x30-0x38).
namespace status {
inline constexpr std::uint8_t Ok = 0x00;
inline constexpr std::uint8_t InventoryDone = 0x01;
inline constexpr std::uint8_t ScanTimeOverflow = 0x02;
inline constexpr std::uint8_t MoreData = 0x03;
inline constexpr std::uint8_t ReaderFull = 0x04;
inline constexpr std::uint8_t AccessPasswordError = 0x05;
inline constexpr std::uint8_t KillPasswordError = 0x09;
inline constexpr std::uint8_t KillPasswordZero = 0x0A;
inline constexpr std::uint8_t TagNotSupported = 0x0B;
inline constexpr std::uint8_t AccessPasswordZero = 0x0C;
inline constexpr std::uint8_t AlreadyProtected = 0x0D;
inline constexpr std::uint8_t NotProtected = 0x0E;
inline constexpr std::uint8_t LockedBytes = 0x10;
inline constexpr std::uint8_t CannotLock = 0x11;
inline constexpr std::uint8_t AlreadyLocked = 0x12;
inline constexpr std::uint8_t SaveFailed = 0x13;
inline constexpr std::uint8_t CannotAdjust = 0x14;
inline constexpr std::uint8_t B6InventoryDone = 0x15;
inline constexpr std::uint8_t B6ScanTimeOverflow = 0x16;
inline constexpr std::uint8_t B6MoreData = 0x17;
inline constexpr std::uint8_t B6ReaderFull = 0x18;
inline constexpr std::uint8_t NotSupportedOrPasswordZero = 0x19;
// Driver-side results; never sent on the wire.
inline constexpr std::uint8_t CommError = 0x30;
inline constexpr std::uint8_t CrcError = 0x31;
inline constexpr std::uint8_t LengthError = 0x32;
inline constexpr std::uint8_t CommBusy = 0x33;
inline constexpr std::uint8_t Busy = 0x34;
inline constexpr std::uint8_t PortAlreadyOpen = 0x35;
inline constexpr std::uint8_t PortClosed = 0x36;
inline constexpr std::uint8_t InvalidHandle = 0x37;
inline constexpr std::uint8_t InvalidPort = 0x38;
// Reader-side again.
inline constexpr std::uint8_t CommandError = 0xEE;
inline constexpr std::uint8_t PoorCommunication = 0xFA;
inline constexpr std::uint8_t NoTag = 0xFB;
inline constexpr std::uint8_t TagError = 0xFC;
inline constexpr std::uint8_t CommandLengthWrong = 0xFD;
inline constexpr std::uint8_t IllegalCommand = 0xFE;
inline constexpr std::uint8_t ParameterError = 0xFF;
} // namespace status

// Gen2 tag error codes carried in the data byte of a TagError reply.
namespace tagerr {
inline constexpr std::uint8_t Other = 0x00;
inline constexpr std::uint8_t MemoryOverrun = 0x03;
inline constexpr std::uint8_t MemoryLocked = 0x04;
inline constexpr std::uint8_t InsufficientPower = 0x0B;
inline constexpr std::uint8_t NonSpecific = 0x0F;
} // namespace tagerr

inline constexpr std::uint8_t kBroadcastAddress = 0xFF;

// Short names for diagnostics: "G2Read", "no tag"; nullptr for a code the protocol does not know.
const char* commandName(std::uint8_t cmd);
const char* statusName(std::uint8_t status);

// Baud codes 0, 1, 2, 5 and 6; 3 and 4 name no rate.
inline std::optional<std::uint32_t> baudRateOfCode(std::uint8_t code) {
    switch (code) {
    case 0:
        return 9600;
    case 1:
        return 19200;
    case 2:
        return 38400;
    case 5:
        return 57600;
    case 6:
        return 115200;
    default:
        return std::nullopt;
    }
}

// Time one byte needs on an 8N1 line (10 bit times), in microseconds.
inline constexpr std::uint32_t byteTimeUs(std::uint32_t bitsPerSecond) {
    return (10'000'000u + bitsPerSecond - 1) / bitsPerSecond;
}

} // namespace vq::proto
