// Shared steps of the exported operations: the exception barrier, the handle lookup and the
// mapping of a reader's single-frame answer to a result code.
#pragma once

#include "driver/last_error.h"
#include "driver/port_table.h"
#include "driver/reader_port.h"
#include "protocol/codes.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string>

namespace vq::drv {

std::string comName(int com);
std::string hexByte(std::uint8_t v);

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

// Runs body with the open port of the handle, holding the port's lock.
template <class F> std::int32_t onPort(std::int32_t handle, F&& body) noexcept {
    return guarded([&]() -> std::int32_t {
        const auto port = PortTable::instance().find(handle);
        if (!port) {
            setLastError(comName(handle) + " is not open");
            return proto::status::InvalidHandle;
        }
        std::lock_guard lock(port->mutex());
        return body(*port);
    });
}

struct Answer {
    std::int32_t result = proto::status::CommError;
    proto::Frame frame;
};

// One request with a single-frame answer. On an answer the reader's address goes to *comAdr.
// result: 0 with okDataLength bytes of DATA, TagError with the tag's code as the only DATA
// byte, another reader status with no DATA, or the driver's code.
Answer command(ReaderPort& port, std::uint8_t* comAdr, proto::Cmd cmd,
               std::span<const std::uint8_t> data, std::size_t okDataLength);

} // namespace vq::drv
