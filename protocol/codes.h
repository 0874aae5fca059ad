// Command, status and baud codes of the reader wire protocol (docs/protocol.md).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vq::proto {

// The code tables of the protocol. Each family is one list: its entries become the named
// constants, the diagnostic names and the texts, so a code is changed in one line.

// Host -> reader commands (the reply echoes the code): X(name, code).
#define VQ_PROTO_COMMANDS(X)                                                                       \
    /* Reader configuration */                                                                     \
    X(GetInfo, 0x10)                                                                               \
    X(SetAddress, 0x11)                                                                            \
    X(SetPower, 0x12)                                                                              \
    X(SetFrequency, 0x13)                                                                          \
    X(SetBaud, 0x14)                                                                               \
    X(SetScanTime, 0x15)                                                                           \
    /* The first request of every connection: no answer to an earlier request follows */           \
    X(Connect, 0x16)                                                                               \
    /* EPC Class-1 Generation-2 */                                                                 \
    X(G2Inventory, 0x20)                                                                           \
    X(G2Read, 0x21)                                                                                \
    X(G2Write, 0x22)                                                                               \
    X(G2WriteBlock, 0x23)                                                                          \
    X(G2Erase, 0x24)                                                                               \
    X(G2Lock, 0x25)                                                                                \
    X(G2Kill, 0x26)                                                                                \
    X(G2WriteEpc, 0x27)                                                                            \
    X(G2ReadProtect, 0x28)                                                                         \
    X(G2ReadProtectAny, 0x29)                                                                      \
    X(G2ReadUnprotect, 0x2A)                                                                       \
    X(G2CheckReadProtect, 0x2B)                                                                    \
    X(G2SetEas, 0x2C)                                                                              \
    X(G2CheckEas, 0x2D)                                                                            \
    X(G2LockUserBlock, 0x2E)                                                                       \
    /* ISO 18000-6B */                                                                             \
    X(B6InventoryOne, 0x40)                                                                        \
    X(B6InventoryCondition, 0x41)                                                                  \
    X(B6Read, 0x42)                                                                                \
    X(B6Write, 0x43)                                                                               \
    X(B6LockByte, 0x44)                                                                            \
    X(B6CheckLock, 0x45)

// Result codes: X(name, code, meaning, operator text). Statuses the reader reports (0x00-0x19,
// 0xEE, 0xFA-0xFF) and the driver's own results for transport failures (0x30-0x38, never on the
// wire). The meaning is the protocol's, for diagnostics and the command line; the operator text
// is the window's long-standing wording of the same code (the 6B inventory statuses repeat
// their Gen2 counterparts' texts).
#define VQ_PROTO_STATUSES(X)                                                                       \
    X(Ok, 0x00, "done", "")                                                                        \
    X(InventoryDone, 0x01, "inventory finished", "Return before Inventory finished")               \
    X(ScanTimeOverflow, 0x02, "scan time over", "the Inventory-scan-time overflow")                \
    X(MoreData, 0x03, "more frames follow", "More Data")                                           \
    X(ReaderFull, 0x04, "reader memory full", "Reader module MCU is Full")                         \
    X(AccessPasswordError, 0x05, "access password wrong", "Access Password Error")                 \
    X(KillPasswordError, 0x09, "kill password wrong", "Destroy Password Error")                    \
    X(KillPasswordZero, 0x0A, "kill password zero", "Destroy Password Error Cannot be Zero")       \
    X(TagNotSupported, 0x0B, "tag does not support the command", "Tag Not Support the command")    \
    X(AccessPasswordZero, 0x0C, "access password zero",                                            \
      "Use the commmand,Access Password Cannot be Zero")                                           \
    X(AlreadyProtected, 0x0D, "already read-protected", "Tag is protected,cannot set it again")    \
    X(NotProtected, 0x0E, "not read-protected", "Tag is unprotected,no need to reset it")          \
    X(LockedBytes, 0x10, "locked bytes", "There is some locked bytes,write fail")                  \
    X(CannotLock, 0x11, "cannot lock", "can not lock it")                                          \
    X(AlreadyLocked, 0x12, "already locked", "is locked,cannot lock it again")                     \
    X(SaveFailed, 0x13, "not saved", "Parameter Save Fail,Can Use Before Power")                   \
    X(CannotAdjust, 0x14, "cannot adjust", "Cannot adjust")                                        \
    X(B6InventoryDone, 0x15, "6B inventory finished", "Return before Inventory finished")          \
    X(B6ScanTimeOverflow, 0x16, "6B scan time over", "Inventory-Scan-Time overflow")               \
    X(B6MoreData, 0x17, "6B more data", "More Data")                                               \
    X(B6ReaderFull, 0x18, "6B reader memory full", "Reader module MCU is full")                    \
    X(NotSupportedOrPasswordZero, 0x19, "not supported or password zero",                          \
      "Not Support Command Or AccessPassword Cannot be Zero")                                      \
    X(CommError, 0x30, "no answer", "Communication error")                                         \
    X(CrcError, 0x31, "CRC error", "CRC checksummat error")                                        \
    X(LengthError, 0x32, "answer length wrong", "Return data length error")                        \
    X(CommBusy, 0x33, "line busy", "Communication busy")                                           \
    X(Busy, 0x34, "busy", "Busy,command is being executed")                                        \
    X(PortAlreadyOpen, 0x35, "port already open", "ComPort Opened")                                \
    X(PortClosed, 0x36, "port closed", "ComPort Closed")                                           \
    X(InvalidHandle, 0x37, "invalid handle", "Invalid Handle")                                     \
    X(InvalidPort, 0x38, "invalid port", "Invalid Port")                                           \
    X(CommandError, 0xEE, "reply command error", "Return command error")                           \
    X(PoorCommunication, 0xFA, "poor communication", "Get Tag,Poor Communication,Inoperable")      \
    X(NoTag, 0xFB, "no tag", "No Tag Operable")                                                    \
    X(TagError, 0xFC, "tag error", "Tag Return ErrorCode")                                         \
    X(CommandLengthWrong, 0xFD, "command length wrong", "Command length wrong")                    \
    X(IllegalCommand, 0xFE, "unknown command", "Illegal command")                                  \
    X(ParameterError, 0xFF, "parameter out of range", "Parameter Error")

// Gen2 tag error codes, carried in the data byte of a TagError reply: X(name, code, meaning,
// operator text).
#define VQ_PROTO_TAG_ERRORS(X)                                                                     \
    X(Other, 0x00, "other error", "Other error")                                                   \
    X(MemoryOverrun, 0x03, "memory overrun", "Memory out or pc not support")                       \
    X(MemoryLocked, 0x04, "memory locked", "Memory Locked and unwritable")                         \
    X(InsufficientPower, 0x0B, "insufficient power",                                               \
      "No Power,memory write operation cannot be executed")                                        \
    X(NonSpecific, 0x0F, "non-specific error",                                                     \
      "Not Special Error,tag not support special errorcode")

enum class Cmd : std::uint8_t {
#define VQ_PROTO_ENUMERATOR(name, code) name = (code),
    VQ_PROTO_COMMANDS(VQ_PROTO_ENUMERATOR)
#undef VQ_PROTO_ENUMERATOR
};

namespace status {
#define VQ_PROTO_CONSTANT(name, code, meaning, text) inline constexpr std::uint8_t name = (code);
VQ_PROTO_STATUSES(VQ_PROTO_CONSTANT)
} // namespace status

namespace tagerr {
VQ_PROTO_TAG_ERRORS(VQ_PROTO_CONSTANT)
#undef VQ_PROTO_CONSTANT
} // namespace tagerr

// One row of a code table.
struct CodeEntry {
    std::uint8_t code;
    const char* name;      // the command's name, or the protocol's meaning of a result
    const char* operator_; // the window's text; "" where it has none
};

// Every result code with its meaning and the window's text, as the table lists them.
std::span<const CodeEntry> statusTable();

inline constexpr std::uint8_t kBroadcastAddress = 0xFF;

// Short names for diagnostics: "G2Read", "no tag"; nullptr for a code the protocol does not know.
const char* commandName(std::uint8_t cmd);
const char* statusName(std::uint8_t status);

// The window's texts of a result code and of a tag's error code; "" for codes without one.
const char* statusText(std::uint8_t status);
const char* tagErrorText(std::uint8_t code);

// A result code by its name in the table above ("NoTag", "SaveFailed"): for programs that reach
// the codes only through the driver library and should not repeat the numbers.
std::optional<std::uint8_t> statusCodeNamed(std::string_view name);

// The baud codes a reader knows, slowest first; 3 and 4 name no rate.
struct BaudRate {
    std::uint8_t code;
    std::uint32_t bitsPerSecond;
};
inline constexpr BaudRate kBaudRates[] = {
    {0, 9600}, {1, 19200}, {2, 38400}, {5, 57600}, {6, 115200},
};
// A reader ships at 57600 bit/s.
inline constexpr std::uint8_t kShippedBaudCode = 5;

inline constexpr std::optional<std::uint32_t> baudRateOfCode(std::uint8_t code) {
    for (const BaudRate& rate : kBaudRates) {
        if (rate.code == code) {
            return rate.bitsPerSecond;
        }
    }
    return std::nullopt;
}

// "0, 1, 2, 5 or 6": the codes of kBaudRates, for help texts and refusals.
std::string baudCodeList();

// Time one byte needs on an 8N1 line (10 bit times), in microseconds.
inline constexpr std::uint32_t byteTimeUs(std::uint32_t bitsPerSecond) {
    return (10'000'000u + bitsPerSecond - 1) / bitsPerSecond;
}

} // namespace vq::proto
