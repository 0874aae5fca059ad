// Resuming a large journal: a generator writes the journal of a finished --lock run of TAGS tags
// (a run line, then writing, written, verified and done for each), and vq-uhf commission is
// started on it with a port that is not there, so that it reads and checks the whole journal
// and takes its range in a ledger, then stops at the open. Prints the wall time and the peak
// resident memory of that process (getrusage of the child); asserts nothing.
//   bench_resume [TAGS]   (default 1000000)
#include "gs1/epc_encode.h"
#include "protocol/hex.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTemplate = "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}";

void generate(const std::string& path, std::uint64_t tags) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::perror("bench_resume: the journal");
        std::exit(1);
    }
    std::fprintf(out,
                 "{\"time\":\"2026-12-15T21:04:05.123Z\",\"step\":\"run\",\"result\":\"started\","
                 "\"template\":\"%s\",\"serial_start\":1,\"count\":%llu,\"lock\":true}\n",
                 kTemplate, static_cast<unsigned long long>(tags));
    const auto tmpl = std::get<vq::gs1::SerialTemplate>(vq::gs1::SerialTemplate::parse(kTemplate));
    for (std::uint64_t serial = 1; serial <= tags; ++serial) {
        const std::string epc = vq::proto::toHex(tmpl.epc(serial).epc);
        char tid[25];
        std::snprintf(tid, sizeof tid, "E28068942000%012llX",
                      static_cast<unsigned long long>(serial));
        const char* steps[] = {"writing", "written", "verified", "done"};
        for (const char* step : steps) {
            std::fprintf(out,
                         "{\"time\":\"2026-12-15T21:04:06.310Z\",\"step\":\"%s\",\"serial\":%llu,"
                         "\"epc\":\"%s\",\"tid\":\"%s\",\"result\":\"%s\"%s}\n",
                         step, static_cast<unsigned long long>(serial), epc.c_str(), tid,
                         step == steps[0] ? "started" : "ok",
                         step == steps[0] ? ",\"old_epc\":\"E28068942222730559E97813\"" : "");
        }
    }
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t tags = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    if (tags == 0 || argc > 2) {
        std::fprintf(stderr, "usage: bench_resume [TAGS]\n");
        return 2;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("vq-bench-resume-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string journal = (dir / "journal.jsonl").string();
    const auto made = std::chrono::steady_clock::now();
    generate(journal, tags);
    const double makeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
    std::printf("journal of %llu tags with --lock: %llu lines, %.1f MB (made in %.1f s)\n",
                static_cast<unsigned long long>(tags),
                4 * static_cast<unsigned long long>(tags) + 1,
                static_cast<double>(fs::file_size(journal)) / 1e6, makeSeconds);

    const std::string count = std::to_string(tags);
    const std::string ledger = (dir / "ledger.jsonl").string();
    const std::string password = (dir / "password").string();
    if (std::FILE* p = std::fopen(password.c_str(), "w")) {
        std::fputs("1234ABCD\n", p);
        std::fclose(p);
    }
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execl(VQ_CLI_EXECUTABLE, VQ_CLI_EXECUTABLE, "commission", "--port", "99", "--tag-uri",
                kTemplate, "--serial-start", "1", "--count", count.c_str(), "--journal",
                journal.c_str(), "--lock", "--access-password-file", password.c_str(), "--ledger",
                ledger.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The CPU time as well: on a machine shared with other work the wall time says more about
    // the others than about the resume.
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    std::printf("resume until the open: %.2f s wall, %.2f s CPU (user + system), peak RSS %.1f MB "
                "(exit status %d; goal < 2 s, < 100 MB)\n",
                seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime),
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    fs::remove_all(dir);
    return 0;
}
