// vq-uhf end to end against the simulator: what a person or a script reads from it.
#include "sim_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct CliRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CliRun runCli(std::vector<std::string> args) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto tag = std::to_string(::getpid());
    const auto outPath = dir / ("vq-cli-out-" + tag), errPath = dir / ("vq-cli-err-" + tag);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exe = VQ_CLI_EXECUTABLE;
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    CliRun r;
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        scenario_ = std::filesystem::temp_directory_path() /
                    ("vq-cli-scenario-" + std::to_string(::getpid()) + ".json");
        std::ofstream(scenario_) << R"({
          "reader": {"address": 12, "version": [4, 2], "band": 2, "min_channel": 4,
                     "max_channel": 40, "power": 17, "scan_time": 5},
          "gen2": [{"epc": "300833B2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5"},
                   {"epc": "E28011606000020A3B4C5D6E", "tid": "E2801160200012345678ABCD"}]})";
        sim_ = std::make_unique<vq::test::SimProcess>(
            std::vector<std::string>{"--scenario", scenario_.string(), "--fixed-order"});
        port_ = std::to_string(sim_->com());
    }
    void TearDown() override { std::filesystem::remove(scenario_); }

    std::filesystem::path scenario_;
    std::unique_ptr<vq::test::SimProcess> sim_;
    std::string port_;
};

} // namespace

TEST_F(CliTest, Info) {
    const CliRun r = runCli({"info", "--port", port_});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line :
         {"Port:        COM", "Address:     0C\n", "Version:     04.02\n", "Power:       17 dBm\n",
          "Band:        US\n", "Frequencies: 904.75 MHz to 922.75 MHz\n",
          "Scan time:   5 x 100 ms\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
    }
}

TEST_F(CliTest, InventoryAsCsv) {
    const CliRun r = runCli({"inventory", "--port", port_, "--rounds", "2", "--csv"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "round,index,epc\n"
                     "1,1,300833B2DDD9014000000001\n"
                     "1,2,E28011606000020A3B4C5D6E\n"
                     "2,1,300833B2DDD9014000000001\n"
                     "2,2,E28011606000020A3B4C5D6E\n");
}

TEST_F(CliTest, ReadTidWords) {
    const CliRun r = runCli({"read", "--port=" + port_, "--epc", "E28011606000020A3B4C5D6E",
                             "--bank", "tid", "--addr", "0x2", "--words", "4"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "2000 1234 5678 ABCD\n");
}

TEST_F(CliTest, FailuresGoToStderrWithCodeTextAndDetail) {
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        const char* err;
    };
    const Case cases[] = {
        {{"info", "--port", port_, "--baud", "9600"},
         1,
         "result 0x30 (Communication error): no reader answers on COM"},
        {{"read", "--port", port_, "--epc", "0000", "--bank", "tid", "--addr", "0", "--words", "2"},
         1,
         "result 0xFB (No Tag Operable)"},
        {{"read", "--port", port_, "--epc", "300833B2DDD9014000000001", "--bank", "tid", "--addr",
          "250", "--words", "2"},
         1,
         "tag error 0x03 (Memory out or pc not support)"},
        {{"read", "--bank", "tid"}, 2, "read needs --epc, --bank, --addr and --words"},
        {{"info", "--baud", "4800"}, 2, "--baud takes 9600, 19200, 38400, 57600 or 115200"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}
