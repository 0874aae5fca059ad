// Smoke tests of the vq-uhf-sim executable on its pseudo-terminal: registration, answers only
// at the reader's baud, the switch after SetBaud, and clean removal on SIGTERM.
#include "driver/com_registry.h"
#include "protocol/codes.h"
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using vq::proto::Cmd;

// Bounds every wait so that a broken simulator fails the test instead of hanging it.
constexpr auto kGuard = std::chrono::seconds(5);
// How long a request must stay unanswered to count as ignored.
constexpr auto kSilence = std::chrono::milliseconds(500);

int pollMs(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// One simulator process with its own registry directory.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args) {
        char dir[] = "/tmp/vq-sim-pty-XXXXXX";
        if (::mkdtemp(dir) == nullptr) {
            return;
        }
        runtimeDir_ = dir;
        // The child inherits it, and this process looks the registry up in the same place.
        ::setenv("VQ_UHF_RUNTIME_DIR", dir, 1);
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv{const_cast<char*>(VQ_UHF_SIM_PATH)};
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(VQ_UHF_SIM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
        readBanner();
    }

    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) {
            ::close(stdout_);
        }
        if (!runtimeDir_.empty()) {
            std::filesystem::remove_all(runtimeDir_);
        }
    }

    const std::string& banner() const { return banner_; }
    int com() const { return com_; }
    const std::string& ptyPath() const { return ptyPath_; }

    // SIGTERM, then the exit status (-1 when it did not exit normally).
    int terminate() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    void readBanner() {
        const auto until = Clock::now() + kGuard;
        char c = 0;
        while (Clock::now() < until) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, pollMs(until)) <= 0 || ::read(stdout_, &c, 1) != 1 || c == '\n') {
                break;
            }
            banner_.push_back(c);
        }
        std::smatch m;
        static const std::regex kBanner("vq-uhf-sim: serving COM([0-9]+) on (/dev/pts/[0-9]+)");
        if (std::regex_match(banner_, m, kBanner)) {
            com_ = std::stoi(m[1]);
            ptyPath_ = m[2];
        }
    }

    std::string runtimeDir_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string banner_;
    int com_ = 0;
    std::string ptyPath_;
};

// The host end: the slave side in raw 8N1 at a chosen speed.
class Client {
public:
    explicit Client(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Client() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }

    void setSpeed(speed_t speed) {
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }

    void send(std::uint8_t seq, Cmd cmd, const Bytes& data = {}) {
        const auto bytes =
            vq::proto::encodeRequest(0xFF, seq, static_cast<std::uint8_t>(cmd), data);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(::write(fd_, bytes->data(), bytes->size()), static_cast<ssize_t>(bytes->size()));
    }

    // The next reply frame, or nothing when none came within the given time.
    std::optional<vq::proto::Frame> receive(Clock::duration within = kGuard) {
        const auto until = Clock::now() + within;
        for (;;) {
            if (auto frame = parser_.next()) {
                return frame;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, pollMs(until)) <= 0) {
                return std::nullopt;
            }
            std::uint8_t buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                parser_.push({buffer, static_cast<std::size_t>(n)});
            }
        }
    }

private:
    int fd_;
    vq::proto::FrameParser parser_{vq::proto::Direction::Reply};
};

TEST(SimExecutable, AnswersOnlyAtItsBaudAndUnregistersOnSigterm) {
    SimProcess sim({});
    ASSERT_GT(sim.com(), 0) << "banner: " << sim.banner();
    EXPECT_GE(sim.com(), vq::ports::kFirstRegistryCom);
    EXPECT_EQ(vq::ports::registeredDevice(sim.com()), sim.ptyPath());

    Client client(sim.ptyPath());
    ASSERT_TRUE(client.ok());
    client.setSpeed(B57600);
    client.send(1, Cmd::GetInfo);
    const auto info = client.receive();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->seq, 1);
    EXPECT_EQ(info->status, vq::proto::status::Ok);
    EXPECT_EQ(info->data, (Bytes{3, 1, 8, 0x03, 0x3E, 0x00, 13, 30}));

    client.setSpeed(B9600);
    client.send(2, Cmd::GetInfo);
    EXPECT_FALSE(client.receive(kSilence).has_value());

    // Back at the right speed the next request is the one answered, not the ignored one.
    client.setSpeed(B57600);
    client.send(3, Cmd::G2Inventory);
    const auto inventory = client.receive();
    ASSERT_TRUE(inventory.has_value());
    EXPECT_EQ(inventory->seq, 3);
    EXPECT_EQ(inventory->status, vq::proto::status::InventoryDone);
    EXPECT_EQ(inventory->data[1], 5); // after the frame index

    EXPECT_EQ(sim.terminate(), 0);
    EXPECT_FALSE(vq::ports::registeredDevice(sim.com()).has_value());
    EXPECT_TRUE(vq::ports::registeredComs().empty());
}

TEST(SimExecutable, SwitchesBaudOnlyAfterTheSetBaudReply) {
    SimProcess sim({"--baud", "2", "--com", "7", "--tags", "0"});
    ASSERT_EQ(sim.com(), 7) << "banner: " << sim.banner();
    Client client(sim.ptyPath());
    ASSERT_TRUE(client.ok());
    client.setSpeed(B38400);
    client.send(1, Cmd::SetBaud, {6});
    const auto reply = client.receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, vq::proto::status::Ok);

    client.send(2, Cmd::GetInfo);
    EXPECT_FALSE(client.receive(kSilence).has_value());

    client.setSpeed(B115200);
    client.send(3, Cmd::G2Inventory);
    const auto inventory = client.receive();
    ASSERT_TRUE(inventory.has_value());
    EXPECT_EQ(inventory->seq, 3);
    EXPECT_EQ(inventory->status, vq::proto::status::NoTag);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimExecutable, NoAnswerOfAnEarlierRequestFollowsTheAnswerToConnect) {
    // 200 tags at 9600 bit/s: the inventory's frames take seconds to leave, so most of them
    // are still waiting when Connect comes.
    SimProcess sim({"--tags", "200", "--seed", "3", "--baud", "0", "--line-rate"});
    ASSERT_GT(sim.com(), 0) << "banner: " << sim.banner();
    Client client(sim.ptyPath());
    ASSERT_TRUE(client.ok());
    client.setSpeed(B9600);
    client.send(1, Cmd::G2Inventory);
    const auto first = client.receive();
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->status, vq::proto::status::MoreData);

    const Bytes mark = {1, 2, 3, 4, 5, 6, 7, 8};
    client.send(2, Cmd::Connect, mark);
    std::vector<vq::proto::Frame> after;
    while (auto frame = client.receive(kSilence)) {
        after.push_back(*frame);
    }
    ASSERT_FALSE(after.empty());
    ASSERT_LE(after.size(), 2u) << "at most the frame on its way out, then Connect's answer";
    const auto& connect = after.back();
    EXPECT_EQ(connect.seq, 2);
    EXPECT_EQ(connect.cmd, static_cast<std::uint8_t>(Cmd::Connect));
    EXPECT_EQ(connect.status, vq::proto::status::Ok);
    ASSERT_EQ(connect.data.size(), 16u);
    EXPECT_EQ(Bytes(connect.data.begin(), connect.data.begin() + 8), mark);
    EXPECT_EQ(connect.data[15], 30) << "the information record follows the mark";
}

// Whatever Connect is answered with (here 0xFD for a mark of the wrong length), the answer
// drops what is left of earlier answers; and a SetBaud the reader took changes the rate even
// when Connect drops its reply before it left: the Connect answer then goes at the new rate.
TEST(SimExecutable, AnyAnswerToConnectDropsEarlierAnswersButNotARateChange) {
    for (const bool setBaudFirst : {false, true}) {
        SCOPED_TRACE(setBaudFirst ? "SetBaud waiting behind an inventory" : "a short mark");
        SimProcess sim({"--tags", "200", "--seed", "3", "--baud", "0", "--line-rate"});
        ASSERT_GT(sim.com(), 0) << "banner: " << sim.banner();
        Client client(sim.ptyPath());
        ASSERT_TRUE(client.ok());
        client.setSpeed(B9600);
        client.send(1, Cmd::G2Inventory);
        const auto first = client.receive();
        ASSERT_TRUE(first.has_value());
        ASSERT_EQ(first->status, vq::proto::status::MoreData);
        if (setBaudFirst) {
            client.send(2, Cmd::SetBaud, {1}); // 19200 bit/s, answered behind the inventory
        }
        const Bytes mark = setBaudFirst ? Bytes(8, 7) : Bytes(7, 7);
        client.send(3, Cmd::Connect, mark);
        std::vector<vq::proto::Frame> after;
        while (auto frame = client.receive(kSilence)) {
            after.push_back(*frame);
        }
        ASSERT_FALSE(after.empty());
        ASSERT_LE(after.size(), 2u) << "at most the frame on its way out, then Connect's answer";
        EXPECT_EQ(after.back().seq, 3);
        EXPECT_EQ(after.back().status,
                  setBaudFirst ? vq::proto::status::Ok : vq::proto::status::CommandLengthWrong);
        client.send(4, Cmd::GetInfo);
        EXPECT_EQ(client.receive(kSilence).has_value(), !setBaudFirst) << "heard at 9600 bit/s";
        if (setBaudFirst) {
            client.setSpeed(B19200);
            client.send(5, Cmd::GetInfo);
            const auto info = client.receive();
            ASSERT_TRUE(info.has_value()) << "the reader listens at 19200 bit/s";
            EXPECT_EQ(info->seq, 5);
        }
    }
}

TEST(SimExecutable, BadScenarioExitsWithStatusTwoAndNoRegistration) {
    char dir[] = "/tmp/vq-sim-bad-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/bad.json";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"gen2": [{"epc": "30G0"}]})", f);
    std::fclose(f);

    SimProcess sim({"--scenario", path});
    EXPECT_EQ(sim.com(), 0);
    EXPECT_EQ(sim.terminate(), 2);
    EXPECT_TRUE(vq::ports::registeredComs().empty());
    std::filesystem::remove_all(dir);
}

} // namespace
