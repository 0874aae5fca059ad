/*
 * Carries the part reader commands share: opening the port the options ask for, holding it while
 * the command runs, and turning a driver result into words on stderr. OpenPort takes a device path
 * or a COM number, or lets the driver search, and its destructor closes what was opened. The
 * failure functions build on each other: failTag calls fail, which joins codeText and
 * lastErrorDetail and returns the exit status for the command to pass on.
 */
#include "command_support.h"

#include "UHFReader_DLL_Head.h"
#include "base/printable.h"
#include "driver/port_map.h"
#include "log/UHFReader_Head.h"
#include "protocol/codes.h"
#include "protocol/hex.h"
#include "vq_uhf_ext.h"

#include <iostream>

namespace vq::cli {

namespace {

// The driver's explanations name a device or a file and say why; none is near this long, so only
// a path made to flood a terminal is cut.
constexpr std::size_t kDetailLimit = 1024;

} // namespace

std::string codeText(std::int32_t result) {
    const auto code = static_cast<std::uint8_t>(result & 0xFF);
    return proto::hexByte(code) + " (" + vq::ReturnCodeText(code) + ")";
}

std::string failureText(std::int32_t result) {
    return vq::ReturnCodeText(static_cast<std::uint8_t>(result & 0xFF));
}

std::string statusMeaning(std::uint8_t code) {
    const char* meaning = proto::statusName(code);
    return meaning != nullptr ? meaning : vq::ReturnCodeText(code);
}

std::string statusText(std::int32_t result) {
    const auto code = static_cast<std::uint8_t>(result & 0xFF);
    return proto::hexByte(code) + " (" + statusMeaning(code) + ")";
}

std::string lastErrorDetail() {
    const std::string detail = VqUhf_LastErrorText();
    return detail.empty() ? "" : ": " + base::printable(detail, kDetailLimit);
}

int fail(const std::string& what, std::int32_t result) {
    std::cerr << "vq-uhf: " << what << " failed: result " << codeText(result) << lastErrorDetail()
              << "\n";
    return kExitFailure;
}

int failTag(const std::string& what, std::int32_t result, std::int32_t tagError) {
    const int status = fail(what, result);
    if (tagError != -1) {
        const auto code = static_cast<std::uint8_t>(tagError & 0xFF);
        std::cerr << "vq-uhf: tag error " << proto::hexByte(code) << " ("
                  << vq::TagErrorCodeText(code) << ")\n";
    }
    return status;
}

OpenPort::OpenPort(const Options& o)
    : address_(o.address), baudCode_(o.baudCode), path_(o.portPath) {
    std::int32_t port = o.port.value_or(-1);
    // A device path takes precedence over a COM number: the number the driver gives the device
    // overwrites port. When that lookup fails, the constructor ends with handle_ still -1, so ok()
    // is false and result() tells why.
    if (!path_.empty()) {
        result_ = VqUhf_PortOfDevice(path_.c_str(), &port);
        if (result_ != 0) {
            return;
        }
    }
    result_ = o.port || !path_.empty() ? OpenComPort(port, &address_, o.baudCode, &handle_)
                                       : AutoOpenComPort(&port, &address_, o.baudCode, &handle_);
    if (result_ != 0) {
        handle_ = -1;
    }
}

std::string OpenPort::device() const {
    if (!path_.empty()) {
        return path_;
    }
    const auto entry = ports::resolveCom(handle_);
    return entry ? entry->device : "?";
}

std::uint32_t OpenPort::bitsPerSecond() const {
    return proto::baudRateOfCode(baudCode_).value_or(0);
}

bool OpenPort::reopen(std::uint8_t baudCode) {
    // The handle is also the COM number, so handle_ is kept after a failed attempt and a later
    // call can open the same port at another rate. Address and rate are taken over only once the
    // open has succeeded.
    CloseSpecComPort(handle_);
    std::uint8_t address = address_;
    std::int32_t handle = -1;
    if (OpenComPort(handle_, &address, baudCode, &handle) != 0) {
        return false;
    }
    address_ = address;
    baudCode_ = baudCode;
    return true;
}

OpenPort::~OpenPort() {
    if (handle_ > 0) {
        CloseSpecComPort(handle_);
    }
}

} // namespace vq::cli
