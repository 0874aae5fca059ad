// Reader configuration: Connect, GetInfo and the five Set commands.
#include "protocol/reader_params.h"
#include "sim/model/commands.h"

#include <algorithm>

namespace vq::sim {

namespace {

namespace st = proto::status;
using proto::Cmd;

Answer lengthWrong() {
    return {st::CommandLengthWrong, {}};
}

// The one parameter byte of a Set command, stored when accepted.
// A one-byte parameter, refused (0xFF) when the protocol's rule for it says what is wrong.
Answer setByte(std::span<const std::uint8_t> data, std::uint8_t& field,
               std::optional<std::string> (*problem)(std::uint8_t)) {
    if (data.size() != 1) {
        return lengthWrong();
    }
    if (problem(data[0])) {
        return {st::ParameterError, {}};
    }
    field = data[0];
    return {};
}

} // namespace

std::optional<Answer> configCommand(Cmd cmd, std::span<const std::uint8_t> data,
                                    ReaderParams& params) {
    switch (cmd) {
    case Cmd::GetInfo:
        if (!data.empty()) {
            return lengthWrong();
        }
        return Answer{st::Ok, params.info().encode()};
    case Cmd::Connect: {
        // The line's side of Connect (no earlier answer after this one) is the server's.
        if (data.size() != proto::ConnectMark::kSize) {
            return lengthWrong();
        }
        proto::ConnectReply reply;
        std::copy(data.begin(), data.end(), reply.mark.bytes.begin());
        reply.info = params.info();
        return Answer{st::Ok, reply.encode()};
    }
    case Cmd::SetAddress:
        return setByte(data, params.address, proto::addressProblem);
    case Cmd::SetPower:
        return setByte(data, params.power, proto::powerProblem);
    case Cmd::SetBaud:
        return setByte(data, params.baudCode, proto::baudProblem);
    case Cmd::SetScanTime:
        return setByte(data, params.scanTime, proto::scanTimeProblem);
    case Cmd::SetFrequency: {
        if (data.size() != 2) {
            return lengthWrong();
        }
        const proto::FrequencyBytes bytes{data[0], data[1]};
        if (!proto::validFrequency(proto::decodeFrequency(bytes))) {
            return Answer{st::ParameterError, {}};
        }
        params.frequency = bytes;
        return Answer{};
    }
    default:
        return std::nullopt;
    }
}

} // namespace vq::sim
