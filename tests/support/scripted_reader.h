// A reader played by the test itself on a real pseudo-terminal, registered as a COM number in a
// fresh registry: each request goes to a script that returns the exact bytes to answer, so a
// test can send corrupted, stale, short or endless answers, or hang up.
#pragma once

#include "protocol/frame.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vq::test {

struct ScriptedAnswer {
    ScriptedAnswer(std::vector<std::vector<std::uint8_t>> chunks = {}, bool hangUpAfter = false)
        : chunks(std::move(chunks)), hangUpAfter(hangUpAfter) {}

    std::vector<std::vector<std::uint8_t>> chunks; // written in order
    bool hangUpAfter = false;                      // then close the pty: the device is lost
    std::vector<std::chrono::milliseconds> pauses; // before chunk i, where given
};

class ScriptedReader {
public:
    using Script = std::function<ScriptedAnswer(const proto::Frame& request)>;

    explicit ScriptedReader(Script script);
    ~ScriptedReader();
    ScriptedReader(const ScriptedReader&) = delete;
    ScriptedReader& operator=(const ScriptedReader&) = delete;

    int com() const { return com_; }
    const std::string& ptyPath() const { return ptyPath_; }
    const std::string& registryDir() const { return registryDir_; }

    std::vector<proto::Frame> requests() const;
    // The line rate the client has set on its side, in bit/s (0 when unknown).
    std::uint32_t clientBitsPerSecond() const;
    std::size_t bytesReceived() const { return bytesReceived_; }

    // A reader's answer frame, for scripts.
    static std::vector<std::uint8_t> reply(const proto::Frame& request, std::uint8_t status,
                                           std::vector<std::uint8_t> data = {},
                                           std::uint8_t address = 0x00);

private:
    void serve();
    void hangUp();

    Script script_;
    int master_ = -1;
    int keepOpen_ = -1; // our own slave descriptor: the master never sees a hang-up when idle
    int stopPipe_[2] = {-1, -1};
    int com_ = 0;
    std::string ptyPath_;
    std::string registryDir_;
    mutable std::mutex mutex_;
    std::vector<proto::Frame> requests_;
    std::atomic<std::size_t> bytesReceived_{0};
    std::thread thread_;
};

} // namespace vq::test
