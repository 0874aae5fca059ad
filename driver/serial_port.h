// A serial device opened for exclusive use, raw 8N1, non-blocking, with deadline-bounded reads
// and writes. Works on USB serial adapters and on pseudo-terminals alike.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vq::drv {

using Clock = std::chrono::steady_clock;

enum class IoError {
    None,
    Missing,    // no such device, or it went away
    Permission, // the user may not open it
    Busy,       // held by another process (or another open here)
    NotSerial,  // exists but is no terminal device
    Timeout,    // nothing within the deadline
    Lost,       // the device hung up: unplugged, or the peer closed its side
    Failed,     // any other system error
};

struct IoResult {
    IoError error = IoError::None;
    std::size_t bytes = 0;
    std::string detail; // empty on success

    explicit operator bool() const { return error == IoError::None; }
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device exclusively and configures raw 8N1 at bitsPerSecond.
    IoResult open(const std::string& device, std::uint32_t bitsPerSecond);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& device() const { return device_; }

    IoResult setBaud(std::uint32_t bitsPerSecond);
    // Throws away whatever input arrived and was not read yet.
    void discardInput();
    // Waits until every byte written has left.
    void drainOutput();

    IoResult writeAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
    // Reads what is available, waiting until the deadline for the first byte.
    IoResult readSome(std::span<std::uint8_t> into, Clock::time_point deadline);

private:
    int fd_ = -1;
    std::string device_;
};

} // namespace vq::drv
