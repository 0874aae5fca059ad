#include "driver/reader_port.h"

#include "driver/link_timing.h"
#include "driver/trace.h"
#include "protocol/hex.h"

#include <algorithm>
#include <array>

namespace vq::drv {

namespace {

// An answer that never ends (a reader stuck sending MoreData) is cut off here; a full
// 5001-byte inventory needs about two dozen frames.
constexpr std::size_t kMaxFramesPerAnswer = 1024;

bool startsWith(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

} // namespace

ReaderPort::ReaderPort(int com, SerialPort serial, std::uint8_t baudCode)
    : com_(com), serial_(std::move(serial)), baudCode_(baudCode), scanTime_(kDefaultScanTime) {}

std::uint32_t ReaderPort::bitsPerSecond() const {
    return proto::baudRateOfCode(baudCode_).value_or(57600);
}

Exchange ReaderPort::exchange(const RequestSpec& req, const FrameCheck& onFrame) {
    using proto::status::CommError;
    using proto::status::CrcError;
    using proto::status::LengthError;
    using proto::status::MoreData;
    using proto::status::ParameterError;

    Exchange out;
    if (lost_) {
        out.result = CommError;
        out.detail = waitingText();
        return out;
    }
    const auto sentAt = Clock::now();
    const auto free = seqs_.next(sentAt);
    if (!free) {
        out.result = CommError;
        out.detail = "the reader left 256 requests on " + device() +
                     " unanswered within the last " + std::to_string(kMaxAnswerAge.count()) +
                     " s; nothing was sent";
        return out;
    }
    const std::uint8_t seq = *free;
    const auto cmd = static_cast<std::uint8_t>(req.cmd);
    const auto request = proto::encodeRequest(req.address, seq, cmd, req.data);
    if (!request) {
        out.result = ParameterError;
        out.detail =
            "request of " + std::to_string(req.data.size()) + " data bytes does not fit one frame";
        return out;
    }
    const std::size_t largestReply =
        std::min(proto::kReplyOverhead + req.largestReplyData, proto::kMaxFrame);
    const auto perFrame = frameTimeout(request->size(), largestReply, bitsPerSecond());
    auto deadline = Clock::now() + perFrame + req.firstFrameExtra;

    Trace& trace = Trace::instance();
    if (trace.on()) {
        trace.frame(com_, {proto::Direction::Request,
                           req.address,
                           seq,
                           cmd,
                           0,
                           {req.data.begin(), req.data.end()}});
    }
    // Whatever is waiting now belongs to an earlier request that timed out.
    serial_.discardInput();
    if (IoResult w = serial_.writeAll(*request, deadline); !w) {
        seqs_.holdUntil(seq, sentAt + kMaxAnswerAge + req.firstFrameExtra);
        out.result = CommError;
        out.detail = w.detail;
        noticeLoss(w, out.detail);
        return out;
    }

    proto::FrameParser parser(proto::Direction::Reply);
    std::array<std::uint8_t, 512> buf{};
    std::size_t framesTaken = 0;
    std::size_t otherMarks = 0;
    FrameProblem problem;
    for (;;) {
        while (auto frame = parser.next()) {
            if (trace.on()) {
                trace.frame(com_, *frame);
            }
            if (!req.echo.empty() && frame->seq == seq && frame->cmd == cmd &&
                !startsWith(frame->data, req.echo)) {
                ++otherMarks; // the same SEQ and CMD from an earlier connection: not this answer
                continue;
            }
            if (frame->seq != seq || frame->cmd != cmd) {
                // A late answer to an earlier request; once it has ended, its number is free.
                if (frame->status != MoreData) {
                    seqs_.release(frame->seq);
                }
                continue;
            }
            ++framesTaken;
            const bool more = req.shape == ReplyShape::MultiFrame && frame->status == MoreData;
            if (onFrame && problem.result == 0) {
                problem = onFrame(*frame);
            }
            if (!more || framesTaken >= kMaxFramesPerAnswer) {
                out.last = std::move(*frame);
                if (more) {
                    seqs_.holdUntil(seq, Clock::now() + kMaxAnswerAge);
                    out.result = LengthError;
                    out.detail =
                        "the answer did not end after " + std::to_string(framesTaken) + " frames";
                } else if (problem.result != 0) {
                    const bool spoiled = problem.result == CommError && parser.crcFailures() > 0;
                    out.result = spoiled ? CrcError : problem.result;
                    out.detail = spoiled ? "a frame of the answer failed its CRC: " + problem.detail
                                         : std::move(problem.detail);
                } else {
                    out.result = 0;
                }
                return out;
            }
            deadline = Clock::now() + perFrame;
        }
        const IoResult r = serial_.readSome(buf, deadline);
        if (r) {
            parser.push(std::span(buf.data(), r.bytes));
            continue;
        }
        // The answer may still come, late: keep its number out of use until it cannot.
        seqs_.holdUntil(seq, sentAt + kMaxAnswerAge + req.firstFrameExtra);
        if (r.error == IoError::Timeout && parser.crcFailures() > 0) {
            out.result = CrcError;
            out.detail = "the answer to command " + proto::hexByte(cmd) + " on " + device() +
                         " failed its CRC";
        } else {
            out.result = CommError;
            out.detail = r.error == IoError::Timeout
                             ? "no answer to command " + proto::hexByte(cmd) + " on " + device() +
                                   " at " + std::to_string(bitsPerSecond()) + " bit/s"
                             : r.detail;
            if (otherMarks > 0) {
                out.detail += "; " + std::to_string(otherMarks) +
                              " answer(s) without this connection's mark were skipped";
            }
            noticeLoss(r, out.detail);
        }
        if (trace.on()) {
            trace.note(com_, out.detail);
        }
        return out;
    }
}

std::string ReaderPort::waitingText() const {
    return "COM" + std::to_string(com_) + " was lost; waiting for it to come back";
}

void ReaderPort::noticeLoss(const IoResult& r, std::string& detail) {
    if (r.error != IoError::Lost) {
        return;
    }
    loseLine(Clock::now());
    detail += "; COM" + std::to_string(com_) + " is re-opened when it comes back";
}

void ReaderPort::loseLine(Clock::time_point when) {
    serial_.close();
    lost_ = true;
    // The device has only just gone: the first try to re-open it waits its turn like any other.
    lastReopenTry_ = when;
}

void ReaderPort::takeLine(SerialPort serial) {
    serial_ = std::move(serial);
    seqs_ = SequenceNumbers{};
    lost_ = false;
}

void ReaderPort::followAddress(std::uint8_t address) {
    if (openedAs_.address != proto::kBroadcastAddress) {
        openedAs_.address = address;
    }
}

IoResult ReaderPort::switchBaud(std::uint8_t baudCode) {
    const auto rate = proto::baudRateOfCode(baudCode);
    if (!rate) {
        return IoResult{IoError::Failed, 0,
                        "no line rate for baud code " + std::to_string(baudCode)};
    }
    serial_.drainOutput();
    IoResult r = serial_.setBaud(*rate);
    if (r) {
        baudCode_ = baudCode;
    }
    return r;
}

} // namespace vq::drv
