#include "driver/api_support.h"

#include "driver/connect_mark.h"
#include "protocol/hex.h"
#include "protocol/reader_params.h"

namespace vq::drv {

std::string comName(int com) {
    return "COM" + std::to_string(com);
}

std::int32_t refuse(std::string why) {
    setLastError("refused before sending: " + std::move(why));
    return proto::status::ParameterError;
}

Answer command(ReaderPort& port, std::uint8_t* comAdr, proto::Cmd cmd,
               std::span<const std::uint8_t> data, std::size_t okDataLength,
               std::span<const std::uint8_t> echo) {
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
    req.echo = echo;
    Exchange x = port.exchange(req);
    if (x.result != 0) {
        setLastError(std::move(x.detail));
        a.result = x.result;
        return a;
    }
    *comAdr = x.last.address;
    const std::uint8_t status = x.last.status;
    const std::size_t got = x.last.data.size();
    const std::size_t want = proto::replyDataLength(cmd, status, okDataLength);
    if (got != want) {
        setLastError("answer to command " + proto::hexByte(static_cast<std::uint8_t>(cmd)) +
                     " with status " + proto::hexByte(status) + " carries " + std::to_string(got) +
                     " data bytes, expected " + std::to_string(want));
        a.result = LengthError;
        return a;
    }
    if (status == TagError) {
        setLastError("the tag answered with error code " + proto::hexByte(x.last.data[0]));
    }
    a.result = status;
    a.frame = std::move(x.last);
    return a;
}

std::int32_t probeReader(ReaderPort& port, std::uint8_t* comAdr) {
    const proto::ConnectMark mark = newConnectMark();
    const Answer a = command(port, comAdr, proto::Cmd::Connect, mark.bytes,
                             proto::ConnectReply::kSize, mark.bytes);
    if (a.result == proto::status::Ok) {
        port.setScanTime(proto::ConnectReply::decode(a.frame.data)->info.scanTime);
    }
    return a.result;
}

std::int32_t tagResult(const Answer& answer, std::int32_t* errorCode) {
    if (answer.result == proto::status::TagError && errorCode != nullptr) {
        *errorCode = answer.frame.data[0];
    }
    return answer.result;
}

std::optional<std::string> makeTarget(const TargetArgs& args, proto::G2Target& target) {
    if (args.epcLength > 0 && args.epc == nullptr) {
        return std::string("no EPC bytes given");
    }
    if (args.epcLength > proto::kMaxEpcBytes) {
        // Checked before the bytes are copied: the caller's buffer may be no longer than this.
        return "EPC length " + std::to_string(args.epcLength) + " bytes exceeds " +
               std::to_string(proto::kMaxEpcBytes);
    }
    target.epc.assign(args.epc, args.epc + args.epcLength);
    target.maskFlag = args.maskFlag;
    target.maskAdr = args.maskAdr;
    target.maskLen = args.maskLen;
    return target.problem();
}

std::optional<std::string>
missing(std::initializer_list<std::pair<const char*, const void*>> args) {
    for (const auto& [name, pointer] : args) {
        if (pointer == nullptr) {
            return std::string("no ") + name + " given";
        }
    }
    return std::nullopt;
}

} // namespace vq::drv
