// Arbitrary bytes as an LLRP stream from a client, cut into messages by the framer and decoded.
// Checks: a message that decodes re-encodes to bytes that decode again to the same bytes (the
// encoding is stable); a fault always carries its description; the framer never keeps more
// than one incomplete message.
#include "llrp/codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vq::llrp;

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void check(std::span<const std::uint8_t> bytes) {
    const Decoded d = decode(bytes);
    if (!d.fault.ok()) {
        require(!d.fault.text.empty());
        // The status of any fault must itself be a valid message.
        const auto err = encode(
            Message{kVersion, d.message.id, Param(msg::ErrorMessage, {}, {statusParam(d.fault)})});
        require(decode(err).fault.ok());
        return;
    }
    const auto once = encode(d.message);
    const Decoded again = decode(once);
    require(again.fault.ok());
    require(encode(again.message) == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check(bytes);
    Framer framer;
    // Two pieces, split by the first byte, so that partial messages are exercised.
    const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    framer.push(bytes.first(cut));
    while (auto m = framer.next()) {
        check(*m);
    }
    framer.push(bytes.subspan(cut));
    while (auto m = framer.next()) {
        check(*m);
    }
    require(framer.broken() || framer.pending() < kMaxMessageLength);
    return 0;
}
