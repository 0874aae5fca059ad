#include "driver_fixtures.h"

#include <fstream>
#include <unistd.h>

namespace vq::test {

void SimTest::startSim(const std::string& scenario, std::vector<std::string> args, bool open,
                       std::uint8_t expectedAddress) {
    static int serial = 0;
    scenarioFile_ = std::filesystem::temp_directory_path() /
                    ("vq-driver-scenario-" + std::to_string(::getpid()) + "-" +
                     std::to_string(++serial) + ".json");
    std::ofstream(scenarioFile_) << scenario;
    args.insert(args.begin(), {"--scenario", scenarioFile_.string()});
    sim_ = std::make_unique<SimProcess>(args);
    if (open) {
        adr_ = 0xFF;
        ASSERT_EQ(OpenComPort(sim_->com(), &adr_, 5, &handle_), 0) << lastError();
        ASSERT_EQ(handle_, sim_->com());
        ASSERT_EQ(adr_, expectedAddress);
    }
}

void SimTest::TearDown() {
    if (handle_ > 0) {
        CloseSpecComPort(handle_);
    }
    if (!scenarioFile_.empty()) {
        std::filesystem::remove(scenarioFile_);
    }
}

void ScriptedPort::start(std::function<ScriptedAnswer(const proto::Frame&)> answer) {
    answer_ = std::move(answer);
    reader_ = std::make_unique<ScriptedReader>([this](const proto::Frame& req) -> ScriptedAnswer {
        if (req.cmd == static_cast<std::uint8_t>(proto::Cmd::Connect)) {
            return {{connectReply(req)}};
        }
        return answer_(req);
    });
    adr_ = 0xFF;
    ASSERT_EQ(OpenComPort(reader_->com(), &adr_, 5, &handle_), 0) << lastError();
    ASSERT_EQ(adr_, kScriptedAddress);
    ASSERT_EQ(handle_, reader_->com());
}

void ScriptedPort::TearDown() {
    if (handle_ > 0) {
        CloseSpecComPort(handle_);
    }
}

std::int32_t ScriptedPort::getInfo(Bytes& out) {
    out.assign(8, 0);
    return GetReaderInformation(&adr_, &out[0], &out[2], &out[3], &out[4], &out[5], &out[6],
                                &out[7], handle_);
}

} // namespace vq::test
