#include "driver/api_support.h"

namespace vq::drv {

std::string comName(int com) {
    return "COM" + std::to_string(com);
}

std::string hexByte(std::uint8_t v) {
    static const char* digits = "0123456789ABCDEF";
    return {'0', 'x', digits[v >> 4], digits[v & 15]};
}

std::int32_t refuse(std::string why) {
    setLastError("refused before sending: " + std::move(why));
    return proto::status::ParameterError;
}

Answer command(ReaderPort& port, std::uint8_t* comAdr, proto::Cmd cmd,
               std::span<const std::uint8_t> data, std::size_t okDataLength) {
    using namespace proto::status;
    Answer a;
    if (comAdr == nullptr) {
        a.result = refuse("no reader address given");
        return a;
    }
    RequestSpec req;
    req.address = *comAdr;
    req.cmd = cmd;
    req.data = data;
    req.largestReplyData = std::max<std::size_t>(okDataLength, 1);
    Exchange x = port.exchange(req);
    if (x.result != 0) {
        setLastError(std::move(x.detail));
        a.result = x.result;
        return a;
    }
    *comAdr = x.last.address;
    const std::uint8_t status = x.last.status;
    const std::size_t got = x.last.data.size();
    const std::size_t want = status == Ok ? okDataLength : status == TagError ? 1 : 0;
    if (got != want) {
        setLastError("answer to command " + hexByte(static_cast<std::uint8_t>(cmd)) +
                     " with status " + hexByte(status) + " carries " + std::to_string(got) +
                     " data bytes, expected " + std::to_string(want));
        a.result = LengthError;
        return a;
    }
    if (status == TagError) {
        setLastError("the tag answered with error code " + hexByte(x.last.data[0]));
    }
    a.result = status;
    a.frame = std::move(x.last);
    return a;
}

} // namespace vq::drv
