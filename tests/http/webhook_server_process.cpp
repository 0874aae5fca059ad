/*
 * Runs the Python webhook server as a child process and reads back what it received. The
 * constructor makes a temporary folder, picks a port and starts the child; stop() and start() can
 * then alternate on the same port and folder. The folder is the channel between the two processes:
 * answer() writes the mode file, while items() and requests() parse the server's records afresh on
 * each call. A positive pid_ means there is a child to stop and reap. compare() then sets the
 * received items against the published ids.
 */
#include "webhook_server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#ifndef VQ_WEBHOOK_SERVER_SCRIPT
#error "VQ_WEBHOOK_SERVER_SCRIPT names tests/http/webhook_server.py"
#endif

namespace vq::test {

namespace {

// Binding with port 0 lets the kernel choose a free port, and getsockname reads back which one.
// The socket is closed again so that the server can bind that port.
std::uint16_t freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error("no free local port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

// A connect succeeds once the server listens, so this tells that it is up without sending it a
// request.
bool accepts(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A file that does not exist yields an empty string, so items() and requests() are simply empty
// before the first POST.
std::string slurpFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool pythonAvailable() {
    return std::system("/usr/bin/python3 -c 'import http.server' >/dev/null 2>&1") == 0;
}

WebhookServer::WebhookServer(Config config) : config_(std::move(config)) {
    char tmpl[] = "/tmp/vq-webhook-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("cannot make a temporary folder");
    dir_ = tmpl;
    // The port is chosen once and kept for restarts, so a URL handed out earlier stays valid. It
    // must be set before start(), which passes it to the child.
    port_ = freePort();
    start();
}

WebhookServer::~WebhookServer() {
    stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string WebhookServer::url(const std::string& path) const {
    return std::string(config_.certFile.empty() ? "http" : "https") +
           "://127.0.0.1:" + std::to_string(port_) + path;
}

void WebhookServer::start() {
    if (pid_ > 0)
        return;
    std::vector<std::string> args = {"/usr/bin/python3", VQ_WEBHOOK_SERVER_SCRIPT,
                                     "--port",           std::to_string(port_),
                                     "--record",         dir_,
                                     "--mode-file",      dir_ + "/mode"};
    if (!config_.certFile.empty()) {
        args.insert(args.end(), {"--cert", config_.certFile, "--key", config_.keyFile});
    }
    const std::string log = dir_ + "/server.log";
    pid_ = fork();
    if (pid_ == 0) {
        // A test or benchmark that is killed takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // argv points into the strings of args, which must stay unchanged until execv; the null
        // pointer marks the end of the list.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and the parent then sees the child end in its wait loop.
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("cannot start the webhook server");
    // A port just freed by a killed server may take a moment to be bound again.
    for (int i = 0; i < 200; ++i) {
        // 200 tries, 50 ms apart, give the server about 10 s to come up.
        if (accepts(port_))
            return;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended. That
        // call also reaps it, so pid_ is cleared to keep stop() from signalling a pid that may be
        // reused.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the webhook server ended at start: " + slurpFile(log));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The destructor does not run when the constructor throws, so the child must be ended here.
    stop();
    throw std::runtime_error("the webhook server did not come up: " + slurpFile(log));
}

void WebhookServer::stop(int sig) {
    if (pid_ <= 0)
        return;
    kill(pid_, sig);
    int status = 0;
    // Blocks until the child is gone, so no more records are written after stop() returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

void WebhookServer::answer(int status) {
    const std::string tmp = dir_ + "/mode.tmp";
    if (status == 0)
        std::ofstream(tmp) << "drop\n";
    else
        std::ofstream(tmp) << status << "\n";
    // A rename within one folder is atomic: the server reads either the old mode or the new one,
    // never a half-written file.
    std::filesystem::rename(tmp, dir_ + "/mode");
}

std::vector<WebhookServer::Item> WebhookServer::items() const {
    std::vector<Item> out;
    std::istringstream in(slurpFile(dir_ + "/ids.txt"));
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue; // a line the server is still writing
        // A line holds the status, a space and the id: "200 run1-7" becomes status 200 and id
        // run1-7.
        out.push_back({std::atoi(line.substr(0, space).c_str()), line.substr(space + 1)});
    }
    return out;
}

std::vector<std::string> WebhookServer::requests() const {
    std::vector<std::string> out;
    std::istringstream in(slurpFile(dir_ + "/requests.jsonl"));
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

bool WebhookServer::waitForItems(std::size_t n, int status,
                                 std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::size_t count = 0;
        for (const Item& i : items())
            count += i.status == status;
        if (count >= n)
            return true;
        // The deadline is checked after counting, so even a zero timeout looks at the records
        // once.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Example: published a, b, c and received a, a, x with the wanted status give delivered 1,
// duplicates 1, missing 2 and foreign 1. Items with another status are left out entirely.
Ledger compare(const std::vector<std::string>& published,
               const std::vector<WebhookServer::Item>& received, int status) {
    std::unordered_map<std::string, std::size_t> copies;
    for (const auto& id : published)
        copies.emplace(id, 0);
    Ledger l;
    for (const auto& item : received) {
        if (item.status != status)
            continue;
        const auto it = copies.find(item.id);
        if (it == copies.end())
            ++l.foreign;
        else
            ++it->second;
    }
    for (const auto& [id, n] : copies) {
        if (n == 0)
            ++l.missing;
        else {
            ++l.delivered;
            l.duplicates += n - 1;
        }
    }
    return l;
}

} // namespace vq::test
