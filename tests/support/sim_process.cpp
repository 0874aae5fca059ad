/*
 * Runs the simulator as a child process and blocks until its standard output names the COM number
 * and the pseudo-terminal it serves. Both constructors set the registry variable before start()
 * forks, so the child inherits it. start() collects output in out_ until the announcement matches,
 * then leaves the pipe to a thread that discards the rest. Teardown has a fixed order: stop the
 * child, join the thread, close the descriptor, delete an owned directory.
 */
#include "sim_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vq::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);

} // namespace

std::string simExecutable() {
    return VQ_SIM_EXECUTABLE;
}

std::string freshRegistryDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq-uhf-test-XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so afterwards pattern holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    ::setenv("VQ_UHF_RUNTIME_DIR", pattern.c_str(), 1);
    return pattern;
}

SimProcess::SimProcess(std::vector<std::string> args)
    : registryDir_(freshRegistryDir()), ownsRegistryDir_(true) {
    start(std::move(args));
}

SimProcess::SimProcess(std::vector<std::string> args, std::string registryDir)
    : registryDir_(std::move(registryDir)) {
    ::setenv("VQ_UHF_RUNTIME_DIR", registryDir_.c_str(), 1);
    start(std::move(args));
}

void SimProcess::start(std::vector<std::string> args) {
    int pipeFds[2];
    // Close-on-exec drops both ends in the simulator, while the dup2() copy on its standard output
    // survives, so the reader sees end of file when the child exits.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const std::string exe = simExecutable();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // A crashed test must not leave simulators behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl() took effect, no signal would follow; a changed parent
        // pid reveals that.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    outFd_ = pipeFds[0];

    // Read up to the announcement line; the rest of the output drains in the background.
    const std::regex announcement("vq-uhf-sim: serving COM([0-9]+) on (\\S+)\n");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    std::smatch m;
    while (!std::regex_search(out_, m, announcement)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{outFd_, POLLIN, 0};
        char buf[512];
        ssize_t n = 0;
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            (n = ::read(outFd_, buf, sizeof buf)) <= 0) {
            // An exception out of a constructor skips the destructor, so the child and the
            // descriptor are released here.
            const std::string seen = out_;
            stop(SIGKILL);
            ::close(outFd_);
            outFd_ = -1;
            throw std::runtime_error("vq-uhf-sim did not announce itself; output: " + seen);
        }
        // The line may arrive in pieces, so the search runs over everything collected.
        out_.append(buf, static_cast<std::size_t>(n));
    }
    com_ = std::stoi(m[1].str());
    ptyPath_ = m[2].str();
    drain_ = std::thread([this] {
        char buf[512];
        // Without a reader a full pipe would block the simulator.
        while (::read(outFd_, buf, sizeof buf) > 0) {
        }
    });
}

int SimProcess::stop(int sig) {
    if (pid_ > 0) {
        ::kill(pid_, sig);
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        // Later calls skip kill() and return the saved status.
        pid_ = -1;
    }
    return status_;
}

std::string SimProcess::output() const {
    return out_;
}

SimProcess::~SimProcess() {
    stop(SIGTERM);
    if (drain_.joinable()) {
        drain_.join(); // the pipe closed with the child
    }
    if (outFd_ >= 0) {
        ::close(outFd_);
    }
    if (ownsRegistryDir_) {
        // The error_code overload keeps remove_all() from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(registryDir_, ec);
    }
}

} // namespace vq::test
