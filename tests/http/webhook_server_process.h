// The test webhook receiver (webhook_server.py) in a child process, bound to 127.0.0.1, its
// records in a fresh temporary folder. Used by the publisher's tests and the benchmark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vq::test {

bool pythonAvailable();

class WebhookServer {
public:
    struct Config {
        std::string certFile, keyFile; // both: https
    };
    WebhookServer() : WebhookServer(Config{}) {}
    explicit WebhookServer(Config config); // throws std::runtime_error if it does not come up
    ~WebhookServer();
    WebhookServer(const WebhookServer&) = delete;
    WebhookServer& operator=(const WebhookServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/hook") const;
    const std::string& dir() const { return dir_; }
    void stop(int sig = 9); // SIGKILL: the server is gone at once, as a crashed one is
    void start();           // the same port again
    // The status every POST gets from now on (200, 400, 500...); 0: the body is taken and the
    // connection closed without an answer.
    void answer(int status);

    struct Item {
        int status;
        std::string id;
    };
    // Every item received so far, in order, with the status its POST got.
    std::vector<Item> items() const;
    // The lines of requests.jsonl: one per POST.
    std::vector<std::string> requests() const;
    // Waits until at least n items arrived with status; false on timeout.
    bool waitForItems(std::size_t n, int status, std::chrono::milliseconds timeout) const;

private:
    Config config_;
    std::string dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// How the received ids compare with the ids published: each published id delivered at least
// once, or missing; extra copies counted as duplicates; ids never published counted as foreign.
struct Ledger {
    std::size_t delivered = 0;
    std::size_t duplicates = 0;
    std::size_t missing = 0;
    std::size_t foreign = 0;
};
Ledger compare(const std::vector<std::string>& published,
               const std::vector<WebhookServer::Item>& received, int status = 200);

} // namespace vq::test
