// Runs the command-line program of a test: started with its output going to files, or run to
// its end with the output and exit status collected.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vq::test {

struct CliRun {
    int exitStatus = -1; // -1 when it did not start or ended by a signal
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& path);
// The lines of text, without their "\n"; an unfinished last line counts.
std::vector<std::string> lines(const std::string& text);

// How the started program's standard streams are laid out.
struct CliStreams {
    std::string stdinAndStdout; // a terminal for both; empty: stdin inherited, stdout to outPath
    std::filesystem::path outPath = "/dev/null"; // empty: stdout left closed
    std::filesystem::path errPath = "/dev/null";
};

// Starts exe with args, this process's environment plus extraEnv (NAME=value); -1 when it
// cannot.
pid_t startCli(const std::string& exe, std::vector<std::string> args, const CliStreams& streams,
               std::vector<std::string> extraEnv = {});

// Runs exe to its end.
CliRun runCli(const std::string& exe, std::vector<std::string> args,
              std::vector<std::string> extraEnv = {});

} // namespace vq::test
