// What every reader command of vq-uhf shares: the open port, the failure report on stderr and
// the Gen2 target as the driver takes it.
#pragma once

#include "options.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace vq::cli {

inline constexpr int kExitFailure = 1;

// "0xFB (No Tag Operable)": a failure in the words the window uses for it.
std::string codeText(std::int32_t result);
// "No Tag Operable": the words of codeText without the code.
std::string failureText(std::int32_t result);
// "0x01 (inventory finished)": a result that is an answer, not a failure, in the reader's words;
// the window's wording of these reads as a failure. Codes the protocol does not name keep the
// window's wording.
std::string statusText(std::int32_t result);
// "inventory finished": the words of statusText without the code.
std::string statusMeaning(std::uint8_t code);

// ": <the driver's detail of the last failure>", made safe to print (it names devices and
// files, which come from outside), or "" when the driver has none.
std::string lastErrorDetail();

// Reports a failed operation on stderr: what failed, the code with its text, and the driver's
// detail when it has one. Returns kExitFailure.
int fail(const std::string& what, std::int32_t result);
// The same, and when the tag answered with an error (tagError != -1) a second line with the
// tag's code and its text.
int failTag(const std::string& what, std::int32_t result, std::int32_t tagError);

// The open port of one command; closed when the command ends. A port named by its device path
// is opened under the COM number the driver gives that device.
class OpenPort {
public:
    explicit OpenPort(const Options& o);
    ~OpenPort();
    OpenPort(const OpenPort&) = delete;
    OpenPort& operator=(const OpenPort&) = delete;

    bool ok() const { return handle_ > 0; }
    std::int32_t result() const { return result_; }
    std::int32_t handle() const { return handle_; }
    std::uint8_t* address() { return &address_; }
    // The device the port stands for ("/dev/ttyUSB0"), "?" when not known.
    std::string device() const;
    // The rate the reader answered at, in bit/s: the open's, or the last one it was set to.
    std::uint32_t bitsPerSecond() const;
    void rateChanged(std::uint8_t baudCode) { baudCode_ = baudCode; }
    // Closes the port and opens it again at another rate, to the reader at address(): true when
    // the reader answers there. When not, the port stays closed until a reopen that works.
    bool reopen(std::uint8_t baudCode);

private:
    std::uint8_t address_;
    std::uint8_t baudCode_;
    std::string path_; // as --port gave it
    std::int32_t handle_ = -1;
    std::int32_t result_ = 0;
};

// The target arguments of a Gen2 call. The EPC buffer is never empty: the driver wants a
// pointer also for length 0.
class TargetArgs {
public:
    explicit TargetArgs(const proto::G2Target& target)
        : target_(target), buffer_(target.epc.empty() ? std::vector<std::uint8_t>(1) : target.epc) {
    }
    std::uint8_t* epc() { return buffer_.data(); }
    std::uint8_t length() const { return static_cast<std::uint8_t>(target_.epc.size()); }
    std::uint8_t maskAdr() const { return target_.maskAdr; }
    std::uint8_t maskLen() const { return target_.maskLen; }
    std::uint8_t maskFlag() const { return target_.maskFlag; }

private:
    proto::G2Target target_;
    std::vector<std::uint8_t> buffer_;
};

// What a command prints when it is done: a line of text, or with --json one JSON object.
struct Success {
    std::string text;
    std::string json;
};

// The shape of most tag commands: open the port, make one driver call, report a failure with
// the tag's error, or print its success on stdout. call(port, tagError) returns the result.
template <typename Call>
int tagCommand(const Options& o, const std::string& what, const Success& success, Call&& call) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    std::int32_t tagError = -1;
    const std::int32_t r = call(port, tagError);
    if (r != 0) {
        return failTag(what, r, tagError);
    }
    std::cout << (o.json ? success.json : success.text) << "\n";
    return 0;
}

} // namespace vq::cli
