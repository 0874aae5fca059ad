// Shared helpers of the simulator tests: build request frames and put them to a Reader.
#pragma once

#include "protocol/codes.h"
#include "protocol/frame.h"
#include "sim/model/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vq::sim::test {

using Bytes = std::vector<std::uint8_t>;

inline proto::Frame request(proto::Cmd cmd, Bytes data = {},
                            std::uint8_t address = proto::kBroadcastAddress, std::uint8_t seq = 7) {
    return {proto::Direction::Request,      address, seq,
            static_cast<std::uint8_t>(cmd), 0,       std::move(data)};
}

// The request DATA of G2Read.
struct ReadRequest {
    std::uint8_t bank = 2;
    std::uint8_t pointer = 0;
    std::uint8_t count = 12;
    std::uint32_t password = 0;
    Bytes epc;
    std::uint8_t maskFlag = 0;
    std::uint8_t maskAddress = 0;
    std::uint8_t maskLength = 0;

    Bytes data() const {
        Bytes out{bank,
                  pointer,
                  count,
                  static_cast<std::uint8_t>(password >> 24),
                  static_cast<std::uint8_t>(password >> 16),
                  static_cast<std::uint8_t>(password >> 8),
                  static_cast<std::uint8_t>(password),
                  static_cast<std::uint8_t>(epc.size())};
        out.insert(out.end(), epc.begin(), epc.end());
        out.insert(out.end(), {maskFlag, maskAddress, maskLength});
        return out;
    }
};

// The reply to a request that must get exactly one; a failure (and an empty frame) otherwise.
inline proto::Frame single(Reader& reader, const proto::Frame& req) {
    auto frames = reader.handle(req);
    if (frames.size() != 1) {
        ADD_FAILURE() << "expected one reply frame, got " << frames.size();
        return {};
    }
    return frames.front();
}

} // namespace vq::sim::test

namespace vq::sim::test {

// One request of a sequence and the reply it must get.
struct Step {
    proto::Cmd cmd;
    Bytes data;
    std::uint8_t status;
    Bytes reply;
};

// A sequence run on a fresh reader over one field: later steps see what earlier ones changed.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    Population (*field)();
};

inline void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

inline void runSequence(const Sequence& s) {
    Reader reader({}, s.field());
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        const Step& step = s.steps[i];
        const auto reply = single(reader, request(step.cmd, step.data));
        EXPECT_EQ(reply.cmd, static_cast<std::uint8_t>(step.cmd)) << "step " << i;
        EXPECT_EQ(reply.status, step.status) << "step " << i;
        EXPECT_EQ(reply.data, step.reply) << "step " << i;
    }
}

} // namespace vq::sim::test
