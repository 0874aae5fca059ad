// One open reader port: the serial line, its current rate, and the request/answer exchange of
// the wire protocol. Callers hold mutex() for the whole of one operation.
#pragma once

#include "driver/sequence_numbers.h"
#include "driver/serial_port.h"
#include "protocol/codes.h"
#include "protocol/frame.h"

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

private:
    std::mutex mutex_;
    int com_;
    SerialPort serial_;
    std::uint8_t baudCode_;
    SequenceNumbers seqs_;
    std::uint8_t scanTime_;
};

} // namespace vq::drv
