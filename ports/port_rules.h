#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// How the window opens a reader port, decides whether a reader answers there, and which port
// becomes current after a close. The driver calls are the caller's: the rules get them as
// functions and only decide.
namespace vq::ports {

// The texts the port handlers show.
inline constexpr const char* kTextUnreachable = "Serial Communication Error or Occupied";
inline constexpr const char* kTextAlreadyOpen = "COM Opened";
inline constexpr const char* kTextCommunicationError = "Serial Communication Error";
inline constexpr const char* kTextChoosePortToClose = "Please Choose COM Port to close";

// Handle of "no port opened".
inline constexpr std::int32_t kNoPort = -1;

// The baud codes a chosen port is probed with, from the fastest rate down. Code 3 has no rate
// and is never tried; code 4 has none either but keeps its place in the order, and the driver
// refuses it before sending.
std::span<const std::uint8_t> baudSearchOrder();

// How a baud search ended: on the first code that opened the port (result 0), on the first that
// found the port open already, or after the last code with that code's result.
struct BaudSearch {
    std::int32_t result = 0;
    std::uint8_t baudCode = 0; // the code of the last open tried

    bool opened() const;
    bool alreadyOpen() const;
};
// open(code) opens the chosen port at that baud code and returns the driver's result.
BaudSearch searchBaud(const std::function<std::int32_t(std::uint8_t code)>& open);

// The reader information result after an open says whether a reader really answers there.
bool readerUnreachable(std::int32_t infoResult);

// After an open attempt (automatic or chosen port): whether the port opened enters the open-port
// list, and whether the failure is reported as a communication error.
bool listsOpenedPort(std::int32_t openedPort, std::int32_t result);
bool reportsCommunicationError(std::int32_t openedPort, std::int32_t result);

// The number text of a port item: " COM12" of the port selector and "COM12" of the open-port
// list give "12"; an item without the prefix gives itself, trimmed.
std::string_view portNumberText(std::string_view item);

// After a close, the first remaining port becomes current and is opened afresh; a port that
// does not open again is open no longer and dropped (dropped(port) runs before the next try),
// so the list never names a closed port. reopen(port) returns the driver's result.
struct ReopenWalk {
    std::size_t dropped = 0; // leading ports that did not open again
    bool reopened = false;   // the port after them opened
};
ReopenWalk reopenFirstAnswering(std::span<const std::int32_t> ports,
                                const std::function<std::int32_t(std::int32_t port)>& reopen,
                                const std::function<void(std::int32_t port)>& dropped);

} // namespace vq::ports
