#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A recording stand-in for the reader driver: the same C functions (link vq_fake_driver instead
// of vq-uhfusbr), each logging its arguments and answering from a script.
//
//   vq::fake::reset();
//   vq::fake::script("GetReaderInformation",
//                    vq::fake::Reply{0}.set("comAdr", 0x00).fill("versionInfo", {3, 1}));
//   vq::fake::script("Inventory_G2", vq::fake::Reply{0xFB}.set("totalLen", 0).set("cardNum", 0));
//   ... run the window ...
//   const auto& c = vq::fake::calls("OpenComPort").at(0);
//   EXPECT_EQ(c.arg("baud"), 5);
//   EXPECT_EQ(c.bytes("password"), (std::vector<std::uint8_t>{0, 0, 0, 0}));
//
// Argument names are the parameter names of driver/UHFReader_DLL_Head.h.
namespace vq::fake {

using Bytes = std::vector<std::uint8_t>;

// One argument as the function saw it on entry. Scalars and the value behind a scalar pointer
// (comAdr, errorCode, ...) are in value; input buffers (epc, password, writeData, id, ...) are
// copied into bytes with the length the call implies; output buffers record nothing.
struct Arg {
    std::string name;
    std::int64_t value = 0;
    Bytes bytes;
    bool isNull = false; // a pointer argument that was null
};

struct Call {
    std::string function;
    std::vector<Arg> args;

    // Throws std::out_of_range when the function has no argument of that name.
    std::int64_t arg(std::string_view name) const;
    const Bytes& bytes(std::string_view name) const;
    const Arg& at(std::string_view name) const;
};

// The answer of one call: the result, values for scalar out-parameters (also in/out ones like
// comAdr), contents for output buffers (cut to the buffer size the header documents), and an
// optional action run inside the call, before it returns (for nested events, e.g. a button
// released while the window waits on the driver). Out-parameters not named keep their value.
struct Reply {
    Reply() = default;
    explicit Reply(std::int32_t resultCode) : result(resultCode) {}

    std::int32_t result = 0;
    std::map<std::string, std::int64_t> values;
    std::map<std::string, Bytes> buffers;
    std::function<void()> during;

    Reply& set(std::string name, std::int64_t value);
    Reply& fill(std::string name, Bytes bytes);
    Reply& whileRunning(std::function<void()> action);
};

// Forgets every call, script and default.
void reset();
// What VqUhf_Reconnections answers from now on (0 after reset).
void setReconnections(std::int32_t count);
std::int32_t reconnections();

// Queues a reply for the next call of function; replies are used in order, one per call.
void script(std::string_view function, Reply reply);
void script(std::string_view function, std::int32_t result);

// The result of calls with nothing queued: per function, else the overall default (0 at start).
void setDefaultResult(std::int32_t result);
void setDefaultResult(std::string_view function, std::int32_t result);

// Replies still queued for function.
std::size_t pending(std::string_view function);

// Every call since the last reset, in order; or only those of one function.
const std::vector<Call>& calls();
std::vector<Call> calls(std::string_view function);

// Names of the functions called since the last reset, in call order.
std::vector<std::string> callNames();

} // namespace vq::fake
