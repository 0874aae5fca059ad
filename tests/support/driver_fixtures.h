// Fixtures of the driver tests: the simulator with a scenario, opened through the C API, and a
// reader scripted byte for byte by the test, opened the same way.
#pragma once

#include "UHFReader_DLL_Head.h"
#include "protocol/codes.h"
#include "scripted_reader.h"
#include "sim_process.h"
#include "vq_uhf_ext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vq::test {

using Bytes = std::vector<std::uint8_t>;

inline std::string lastError() {
    return VqUhf_LastErrorText();
}

// The simulator serving a scenario (JSON text), opened at baud code 5.
class SimTest : public ::testing::Test {
protected:
    // Starts the simulator with scenario (plus args) and, with open, opens its port and checks
    // that the reader answered from expectedAddress.
    void startSim(const std::string& scenario, std::vector<std::string> args = {}, bool open = true,
                  std::uint8_t expectedAddress = 0x05);
    void TearDown() override;

    std::unique_ptr<SimProcess> sim_;
    std::int32_t handle_ = -1;
    std::uint8_t adr_ = 0xFF;
    std::filesystem::path scenarioFile_;
};

// The address and information record of the scripted reader below, and its answers.
inline constexpr std::uint8_t kScriptedAddress = 0x2A;
inline const Bytes kScriptedInfo = {3, 1, 8, 3, 0x3E, 0x00, 13, 30};
inline Bytes scriptedReply(const proto::Frame& req, std::uint8_t status, Bytes data = {}) {
    return ScriptedReader::reply(req, status, std::move(data), kScriptedAddress);
}
// Connect's answer: the request's mark, then the information record.
inline Bytes connectReply(const proto::Frame& req, const Bytes& info = kScriptedInfo,
                          std::uint8_t address = kScriptedAddress) {
    Bytes data = req.data;
    data.insert(data.end(), info.begin(), info.end());
    return ScriptedReader::reply(req, 0x00, std::move(data), address);
}
// The answer of a healthy reader to Connect or GetInfo.
inline Bytes infoReply(const proto::Frame& req) {
    return req.cmd == static_cast<std::uint8_t>(proto::Cmd::Connect)
               ? connectReply(req)
               : scriptedReply(req, 0x00, kScriptedInfo);
}

// A reader played by the test: it answers every Connect itself and hands every other request
// to the script.
class ScriptedPort : public ::testing::Test {
protected:
    void start(std::function<ScriptedAnswer(const proto::Frame&)> answer);
    void TearDown() override;
    std::int32_t getInfo(Bytes& out);

    std::function<ScriptedAnswer(const proto::Frame&)> answer_;
    std::unique_ptr<ScriptedReader> reader_;
    std::uint8_t adr_ = 0xFF;
    std::int32_t handle_ = -1;
};

} // namespace vq::test
