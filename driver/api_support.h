// Shared steps of the exported operations: the exception barrier, the handle lookup and the
// mapping of a reader's single-frame answer to a result code.
#pragma once

#include "driver/last_error.h"
#include "driver/port_table.h"
#include "driver/reader_port.h"
#include "driver/reconnect.h"
#include "protocol/codes.h"
#include "protocol/messages.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace vq::drv {

std::string comName(int com);

// Nothing may escape a C entry point.
template <class F> std::int32_t guarded(F&& body) noexcept {
    clearLastError();
    try {
        return body();
    } catch (const std::exception& e) {
        setLastError(std::string("internal driver error: ") + e.what());
    } catch (...) {
        setLastError("internal driver error");
    }
    return proto::status::CommError;
}

std::int32_t refuse(std::string why);

// Runs body with the open port of the handle, holding the port's lock. A port whose device
// went away is taken up again here when the device is back; until then the call fails at once.
template <class F> std::int32_t onPort(std::int32_t handle, F&& body) noexcept {
    return guarded([&]() -> std::int32_t {
        const auto port = PortTable::instance().find(handle);
        if (!port) {
            setLastError(comName(handle) + " is not open");
            return proto::status::InvalidHandle;
        }
        std::lock_guard lock(port->mutex());
        if (const std::int32_t r = ensureLine(*port, Clock::now()); r != proto::status::Ok) {
            return r;
        }
        return body(*port);
    });
}

struct Answer {
    std::int32_t result = proto::status::CommError;
    proto::Frame frame;
};

// The first request on a new line: Connect with a fresh mark. Its answer proves that a reader
// answers at the port's rate, tells its scan time, and ends everything an earlier connection
// left on the line: from here on, every answer belongs to a request of this connection. On an
// answer the reader's address goes to *comAdr.
std::int32_t probeReader(ReaderPort& port, std::uint8_t* comAdr);

// One request with a single-frame answer. On an answer the reader's address goes to *comAdr.
// result: the reader's status with exactly the DATA the protocol gives that status
// (proto::replyDataLength, okDataLength for 0x00), or the driver's code. With echo, only an
// answer whose DATA starts with those bytes is taken.
Answer command(ReaderPort& port, std::uint8_t* comAdr, proto::Cmd cmd,
               std::span<const std::uint8_t> data, std::size_t okDataLength,
               std::span<const std::uint8_t> echo = {});

// The result of a tag command: a tag error's code goes to *errorCode, which is otherwise left
// as the caller set it.
std::int32_t tagResult(const Answer& answer, std::int32_t* errorCode);

// The target of a Gen2 command from the C arguments; the refusal text when they name none.
struct TargetArgs {
    const std::uint8_t* epc;
    std::uint8_t epcLength;
    std::uint8_t maskAdr;
    std::uint8_t maskLen;
    std::uint8_t maskFlag;
};
std::optional<std::string> makeTarget(const TargetArgs& args, proto::G2Target& target);

// The refusal text when any of the named pointer arguments is missing.
std::optional<std::string> missing(std::initializer_list<std::pair<const char*, const void*>> args);

} // namespace vq::drv
