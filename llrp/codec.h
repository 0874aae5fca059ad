// The LLRP binary encoding: messages and parameters as a tree of typed field values, read and
// written through one table of layouts (codec.cpp), never hand-packed per message.
//
// A message is a 10-byte header (3 reserved bits, version 3 bits, type 10 bits, length 32,
// message ID 32) and a body: the message's fields, then its parameters. A parameter is TLV (6
// reserved bits, type 10 bits, length 16, fields, sub-parameters) or, for types 1-127, TV (a
// byte with the top bit set and the 7-bit type, then fixed-size fields). Qt-free.
#pragma once

#include "llrp/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::llrp {

// One field's value. Numbers (u1, u2, u8 ... u64, signed ones sign-extended) in num; vectors
// in bytes (u8v, utf8v, u96, bytes to the end, u1v with bitCount bits) or words (u16v, u32v).
struct Value {
    std::uint64_t num = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> words;
    std::uint16_t bitCount = 0;

    Value() = default;
    Value(std::uint64_t n) : num(n) {} // NOLINT(google-explicit-constructor): table literals
    static Value text(std::string_view s);
    static Value octets(std::vector<std::uint8_t> b);
    static Value bits(std::vector<std::uint8_t> b, std::uint16_t count);
    static Value list(std::vector<std::uint32_t> w);
    std::string str() const { return {bytes.begin(), bytes.end()}; }
};

// A parameter, or a message body (type is then the message type).
struct Param {
    std::uint16_t type = 0;
    std::vector<Value> fields; // the layout's fields in order, reserved bits left out
    std::vector<Param> subs;

    Param() = default;
    Param(std::uint16_t t, std::vector<Value> f = {}, std::vector<Param> s = {})
        : type(t), fields(std::move(f)), subs(std::move(s)) {}

    // Field i as a number, 0 when absent.
    std::uint64_t num(std::size_t i) const { return i < fields.size() ? fields[i].num : 0; }
    const Param* sub(std::uint16_t t) const;
    std::vector<const Param*> all(std::uint16_t t) const;
    Param& add(Param p) {
        subs.push_back(std::move(p));
        return subs.back();
    }
};

struct Message {
    std::uint8_t version = kVersion;
    std::uint32_t id = 0;
    Param body;
    std::uint16_t type() const { return body.type; }
};

// Where a decode stopped: the LLRPStatus code (M_* when the message itself is at fault), the
// parameters from the message down to the faulty one with the P_* code of the last, and the
// field with its error code when a field is at fault.
struct Fault {
    std::uint16_t code = status::M_Success;
    std::vector<std::uint16_t> path; // parameter types, outermost first
    std::uint16_t paramCode = 0;     // P_* of path.back()
    std::optional<std::uint16_t> fieldNum;
    std::uint16_t fieldCode = status::A_Invalid;
    std::string text;
    bool ok() const { return code == status::M_Success; }
};

// The LLRPStatus parameter that reports fault (M_Success with an empty description when ok).
Param statusParam(const Fault& fault);
Param successStatus();
// A fault on a field of a parameter at path (empty path: a field of the message).
Fault fieldFault(const std::vector<std::uint16_t>& path, std::uint16_t fieldNum,
                 std::uint16_t fieldCode, std::string text);
// A fault of a parameter itself (code is P_*): or a message-level M_* when path is empty.
Fault paramFault(std::vector<std::uint16_t> path, std::uint16_t pCode, std::string text);

// The name of a message or parameter type, "type N" for ones the tables do not hold.
std::string messageName(std::uint16_t type);
std::string paramName(std::uint16_t type);
bool knownMessage(std::uint16_t type);

inline constexpr std::size_t kHeaderSize = 10;
// No message the reader accepts comes near this; a longer one is a broken stream.
inline constexpr std::uint32_t kMaxMessageLength = 1u << 20;

struct Header {
    std::uint8_t version = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    std::uint32_t id = 0;
};
// The header at the start of bytes (at least kHeaderSize of them).
Header readHeader(std::span<const std::uint8_t> bytes);

struct Decoded {
    Message message;
    Fault fault; // ok, or why the message cannot be used (message.id and type still set)
};
// One whole message (exactly header.length bytes).
Decoded decode(std::span<const std::uint8_t> bytes);

// The wire form of a message; the length is filled in.
std::vector<std::uint8_t> encode(const Message& m);

// Splits a byte stream into messages. A length below the header's or above kMaxMessageLength
// cannot be resynchronised: the stream is broken from there on.
class Framer {
public:
    void push(std::span<const std::uint8_t> bytes);
    // The next whole message's bytes, or nothing while it is incomplete or the stream broken.
    std::optional<std::vector<std::uint8_t>> next();
    bool broken() const { return broken_; }
    const Header& brokenHeader() const { return brokenHeader_; }
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
    Header brokenHeader_;
};

} // namespace vq::llrp
