// One open reader port: the serial line, its current rate, and the request/answer exchange of
// the wire protocol. Callers hold mutex() for the whole of one operation.
#pragma once

#include "driver/port_map.h"
#include "driver/sequence_numbers.h"
#include "driver/serial_port.h"
#include "protocol/codes.h"
#include "protocol/frame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace vq::drv {

// How an answer to one request ends.
enum class ReplyShape {
    Single,     // one frame
    MultiFrame, // frames with status MoreData, then a last frame with the final status
};

struct RequestSpec {
    std::uint8_t address = proto::kBroadcastAddress;
    proto::Cmd cmd = proto::Cmd::GetInfo;
    std::span<const std::uint8_t> data;
    ReplyShape shape = ReplyShape::Single;
    std::size_t largestReplyData = 0;             // bounds the wait for each frame
    std::chrono::microseconds firstFrameExtra{0}; // e.g. the inventory scan time
    // The DATA of the answer starts with these bytes (Connect's mark); a frame with the
    // request's SEQ and CMD but not these bytes answers an earlier connection and is skipped.
    std::span<const std::uint8_t> echo;
};

// What is wrong with one frame of an answer; result 0 when nothing is.
struct FrameProblem {
    std::uint8_t result = 0;
    std::string detail;
};

struct Exchange {
    // 0 when the answer arrived complete (the reader's status is in last.status); otherwise the
    // driver's result: CommError, CrcError, LengthError or ParameterError (nothing sent).
    std::uint8_t result = proto::status::CommError;
    proto::Frame last;
    std::string detail;
};

// The device a port was opened on, kept so that a lost line is taken up again only on that
// device (docs/ports.md, "Unplug and re-plug").
struct OpenedAs {
    ports::PortEntry entry;
    std::string identity;        // deviceIdentity() at open
    std::uint8_t address = 0xFF; // the reader address the opening probe used
};

class ReaderPort {
public:
    ReaderPort(int com, SerialPort serial, std::uint8_t baudCode);

    std::mutex& mutex() { return mutex_; }
    int com() const { return com_; }
    const std::string& device() const { return serial_.device(); }
    std::uint8_t baudCode() const { return baudCode_; }
    std::uint32_t bitsPerSecond() const;

    // Sends the request and waits for its answer, taking only frames with the request's SEQ
    // and CMD. With MultiFrame every accepted frame goes to onFrame (the last one included);
    // when a frame does not fit the command or shows that one before it is missing, onFrame
    // says so, and the exchange ends with that result and text once the rest of the answer has
    // been read (a missing frame after a CRC failure is reported as the CRC failure).
    using FrameCheck = std::function<FrameProblem(const proto::Frame&)>;
    Exchange exchange(const RequestSpec& req, const FrameCheck& onFrame = {});

    // Follows the reader to a new rate once its answer has been received.
    IoResult switchBaud(std::uint8_t baudCode);

    std::uint8_t scanTime() const { return scanTime_; }
    void setScanTime(std::uint8_t scanTime) { scanTime_ = scanTime; }

    void close() { serial_.close(); }

    const OpenedAs& openedAs() const { return openedAs_; }
    void setOpenedAs(OpenedAs openedAs) { openedAs_ = std::move(openedAs); }
    // A later probe looks for the reader at the address it was moved to.
    void followAddress(std::uint8_t address);

    // The device went away. The line is closed at once: a USB adapter's device name is free
    // for the adapter to come back under only once nobody holds it. Exchanges fail without
    // sending until a new line is taken up.
    bool lost() const { return lost_; }
    void loseLine(Clock::time_point when);
    Clock::time_point lastReopenTry() const { return lastReopenTry_; }
    void noteReopenTry(Clock::time_point when) { lastReopenTry_ = when; }
    // A fresh line to the same device; answers still due on the old one can never come.
    void takeLine(SerialPort serial);
    // What a call on a lost port answers while its device is away.
    std::string waitingText() const;

    // Successful re-opens since open. Read without the port's lock, so that a status line
    // never waits for a call in progress.
    int reconnections() const { return reconnections_.load(); }
    void countReconnection() { ++reconnections_; }

private:
    // Loses the line when r says the device went away, and tells so in detail.
    void noticeLoss(const IoResult& r, std::string& detail);

    std::mutex mutex_;
    int com_;
    SerialPort serial_;
    std::uint8_t baudCode_;
    SequenceNumbers seqs_;
    std::uint8_t scanTime_;
    OpenedAs openedAs_;
    bool lost_ = false;
    Clock::time_point lastReopenTry_{};
    std::atomic<int> reconnections_{0};
};

} // namespace vq::drv
