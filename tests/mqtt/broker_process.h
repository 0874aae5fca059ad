// A real Mosquitto broker for one test (bound to 127.0.0.1 on a free port, its files in a fresh
// temporary folder) and a real subscriber on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

namespace vq::test {

inline constexpr const char* kBrokerExecutable = "/usr/sbin/mosquitto";
bool brokerAvailable();

class BrokerProcess {
public:
    struct Config {
        // Keeps sessions, retained and queued messages across stop()/start().
        bool persistence = false;
        // user -> password; when not empty, anonymous clients are refused.
        std::vector<std::pair<std::string, std::string>> users;
        // PEM files of a TLS listener (all three or none).
        std::string caFile, certFile, keyFile;
        // The text of an access list (mosquitto's acl_file); empty: every topic is open.
        std::string acl;
    };

    BrokerProcess() : BrokerProcess(Config{}) {}
    explicit BrokerProcess(Config config); // throws std::runtime_error if it does not come up
    ~BrokerProcess();
    BrokerProcess(const BrokerProcess&) = delete;
    BrokerProcess& operator=(const BrokerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& dir() const { return dir_; }
    void stop(int sig = 15); // SIGTERM: a clean shutdown, which saves the persistence file
    void start();            // the same port and configuration again
    bool running() const { return pid_ > 0; }
    std::string log() const;

private:
    std::string dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// Picks a port nobody listens on right now.
std::uint16_t freeLocalPort();
// A fresh temporary folder (removed by the caller with removeTree).
std::string makeTempDir();
void removeTree(const std::string& dir);

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point at;
};

class Subscriber {
public:
    using Handler = std::function<void(const ReceivedMessage&)>;
    // clientId non-empty: a persistent session (messages wait for it while it is away).
    // onMessage, when given, sees every message on the network thread instead of the list.
    Subscriber(std::uint16_t port, std::string topic, std::string clientId = {},
               std::string user = {}, std::string password = {}, Handler onMessage = {});
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    std::vector<ReceivedMessage> messages() const;
    // Waits until pred holds for the messages so far; false on timeout.
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& pred,
                 std::chrono::milliseconds timeout) const;
    // Waits for the first subscription to be granted.
    bool waitSubscribed(std::chrono::milliseconds timeout) const;

private:
    Handler onMessage_;
    mosquitto* mosq_ = nullptr;
    std::string topic_;
    mutable std::mutex mutex_;
    std::vector<ReceivedMessage> messages_;
    bool subscribed_ = false;
};

} // namespace vq::test
