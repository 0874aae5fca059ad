// Test helpers that give a test its own reader on a real pseudo-terminal: the simulator in a
// child process, or a scripted peer inside the test. Qt-free.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace vq::test {

// A fresh private registry directory (mkdtemp), made the registry of this process
// (VQ_UHF_RUNTIME_DIR) so that the driver sees only what the test registers there.
std::string freshRegistryDir();

// Starts vq-uhf-sim in its own fresh registry directory and waits for its announcement line.
// Throws std::runtime_error when the simulator does not come up.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args = {});
    // Joins an existing registry directory (for tests with several simulators); it is not
    // removed at the end.
    SimProcess(std::vector<std::string> args, std::string registryDir);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int com() const { return com_; }
    const std::string& ptyPath() const { return ptyPath_; }
    const std::string& registryDir() const { return registryDir_; }
    pid_t pid() const { return pid_; }

    // Sends sig and reaps the child; returns its wait status. Later calls return the same.
    int stop(int sig = 15 /* SIGTERM */);
    // Everything the simulator wrote to its standard output so far.
    std::string output() const;

private:
    void start(std::vector<std::string> args);

    pid_t pid_ = -1;
    int status_ = 0;
    int com_ = 0;
    std::string ptyPath_;
    std::string registryDir_;
    bool ownsRegistryDir_ = false;
    int outFd_ = -1;
    std::string out_;
    std::thread drain_;
};

std::string simExecutable(); // path baked in at build time

} // namespace vq::test
