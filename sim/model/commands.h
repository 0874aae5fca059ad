// The reader's answers to single requests, one family per file: reader configuration
// (config_commands.cpp), Gen2 tag commands (gen2_commands.cpp) and 18000-6B commands
// (iso6b_commands.cpp). Every payload goes through the shared codec, so the reader refuses a
// request exactly where the host would.
#pragma once

#include "protocol/codes.h"
#include "sim/model/reader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vq::sim {

// The status and DATA of one reply frame.
struct Answer {
    std::uint8_t status = proto::status::Ok;
    std::vector<std::uint8_t> data;
};

// Each answers the commands of its family and nothing for any other command code.
std::optional<Answer> configCommand(proto::Cmd cmd, std::span<const std::uint8_t> data,
                                    ReaderParams& params);
std::optional<Answer> gen2TagCommand(proto::Cmd cmd, std::span<const std::uint8_t> data,
                                     std::vector<Gen2Tag>& tags);
// An inventory by condition may take several frames.
std::optional<std::vector<Answer>> iso6bCommand(proto::Cmd cmd, std::span<const std::uint8_t> data,
                                                std::vector<Iso6bTag>& tags);

// A request payload decoded and inside its limits, or the refusal: 0xFD for a payload without
// the command's shape, 0xFF for a value out of range.
template <class Request> struct Decoded {
    std::optional<Request> request;
    Answer refusal;
};

template <class Request, class... Limits>
Decoded<Request> decodeRequest(std::span<const std::uint8_t> data, Limits... limits) {
    auto request = Request::decode(data);
    if (!request) {
        return {std::nullopt, {proto::status::CommandLengthWrong, {}}};
    }
    if constexpr (requires { request->problem(limits...); }) {
        if (request->problem(limits...)) {
            return {std::nullopt, {proto::status::ParameterError, {}}};
        }
    }
    return {std::move(request), {}};
}

// Which tags a selection considers.
enum class Reach {
    Answering,     // not killed and not read-protected: inventories and targeted commands
    ReadProtected, // not killed and read-protected: removing read protection
    Present,       // not killed: checking read protection and EAS
};

// The first tag in field order within reach that the target selects; an empty target (no EPC,
// mask flag 0) selects every tag. nullptr when there is none.
Gen2Tag* selectTag(std::vector<Gen2Tag>& tags, const proto::G2Target& target,
                   Reach reach = Reach::Answering);

} // namespace vq::sim
