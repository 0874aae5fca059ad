#include "cli_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace vq::test {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

pid_t startCli(const std::string& exe, std::vector<std::string> args, const CliStreams& streams,
               std::vector<std::string> extraEnv) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (streams.stdinAndStdout.empty() && streams.outPath.empty()) {
        posix_spawn_file_actions_addclose(&fa, 1);
    } else if (streams.stdinAndStdout.empty()) {
        posix_spawn_file_actions_addopen(&fa, 1, streams.outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else {
        posix_spawn_file_actions_addopen(&fa, 0, streams.stdinAndStdout.c_str(), O_RDWR | O_NOCTTY,
                                         0);
        posix_spawn_file_actions_adddup2(&fa, 0, 1);
    }
    posix_spawn_file_actions_addopen(&fa, 2, streams.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = exe;
    std::vector<char*> argv{program.data()};
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        envp.push_back(*e);
    }
    for (auto& e : extraEnv) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

CliRun runCli(const std::string& exe, std::vector<std::string> args,
              std::vector<std::string> extraEnv) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto tag = std::to_string(::getpid());
    CliStreams streams;
    streams.outPath = dir / ("vq-cli-out-" + tag);
    streams.errPath = dir / ("vq-cli-err-" + tag);
    CliRun r;
    if (const pid_t pid = startCli(exe, std::move(args), streams, std::move(extraEnv)); pid > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    r.out = slurp(streams.outPath);
    r.err = slurp(streams.errPath);
    std::filesystem::remove(streams.outPath);
    std::filesystem::remove(streams.errPath);
    return r;
}

} // namespace vq::test
