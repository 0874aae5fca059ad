#pragma once

#include "protocol/messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Rules of the 18000-6B byte access: the start checks of the read and write loops, the data
// buffers, and the texts the handlers show. The window does the number conversions and the
// driver calls.
namespace vq::iso6b {

// Any count one byte can carry fits, so a length the driver accepts never overruns it.
inline constexpr std::size_t kReadBufferSize = 256;
static_assert(kReadBufferSize > 0xFF, "a length byte must never overrun the read buffer");
// What the "Write Data (1-32 Byte/Hex)" field promises; longer data is refused before sending.
inline constexpr std::size_t kWriteBufferSize = proto::kIso6bMaxWriteBytes;

inline constexpr const char* kWriteDataNotBytes =
    "Please input in bytes in hexadecimal form!\r\nfor example: 12\u30011234";
inline constexpr const char* kWriteDataTooLong =
    "Write data longer than 32 bytes!Please input 1 to 32 bytes!";
inline constexpr const char* kAddressOrLengthEmpty =
    "Start address or length is empty!Please input!";
inline constexpr const char* kLockQuestion = "permanently Lock the address Confirmed?";
inline constexpr const char* kReadOver = " \"Read\"over";
inline constexpr const char* kWriteOver = " \"Write\"over";

// What pressing or releasing "Read" or "Write" leads to, given which toggle is down now.
enum class LoopStep {
    Start,      // start (or keep) the loop timer
    RaiseWrite, // show the message, raise "Write"; nothing is sent
    RaiseBoth,  // show the message, raise both toggles; nothing is sent
    Stop,       // neither is down: the "over" line of the sender, stop the timer
};
struct LoopDecision {
    LoopStep step;
    std::string message; // for the two refusals
};

// The checks in their order: write data (present, whole bytes, at most the write buffer), then
// start address and length, both required for writing too.
LoopDecision byteLoopDecision(bool readDown, bool writeDown, std::string_view writeData,
                              std::string_view startAddress, std::string_view length);

// Why write data cannot be sent as it stands, or none.
std::optional<std::string> writeDataProblem(std::string_view writeData);

struct WriteData {
    std::array<std::uint8_t, kWriteBufferSize> bytes{};
    std::uint8_t count = 0; // the text's length / 2
};
// The bytes of write data that writeDataProblem() accepted.
WriteData writeDataBytes(std::string_view writeData);

// The memo line of a read: two upper-case hex digits per byte, in order.
std::string memoLine(std::span<const std::uint8_t> bytes);

// The status line that replaces the success line of a lock check, after the time; none for a
// state other than 0 (unlocked) and 1 (locked).
std::optional<std::string> lockStateLine(std::uint8_t lockState);

} // namespace vq::iso6b
