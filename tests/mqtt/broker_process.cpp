#include "broker_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vq::test {

namespace {

bool acceptsConnections(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

void runOrThrow(const std::vector<std::string>& args, const std::string& logPath) {
    const pid_t pid = spawn(args, logPath);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

} // namespace

bool brokerAvailable() {
    return access(kBrokerExecutable, X_OK) == 0;
}

std::uint16_t freeLocalPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq-mqtt-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void removeTree(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BrokerProcess::BrokerProcess(Config config) : dir_(makeTempDir()), port_(freeLocalPort()) {
    std::ofstream conf(dir_ + "/mosquitto.conf");
    conf << "listener " << port_ << " 127.0.0.1\n";
    // Started as root, mosquitto would switch to its own user, which cannot read this folder.
    if (geteuid() == 0)
        conf << "user root\n";
    if (!config.certFile.empty())
        conf << "cafile " << config.caFile << "\ncertfile " << config.certFile << "\nkeyfile "
             << config.keyFile << "\n";
    if (config.users.empty()) {
        conf << "allow_anonymous true\n";
    } else {
        const std::string passwd = dir_ + "/passwd";
        std::ofstream(passwd).close();
        for (const auto& [user, password] : config.users)
            runOrThrow({"/usr/bin/mosquitto_passwd", "-b", passwd, user, password},
                       dir_ + "/mosquitto_passwd.log");
        conf << "allow_anonymous false\npassword_file " << passwd << "\n";
    }
    if (!config.acl.empty()) {
        std::ofstream(dir_ + "/acl") << config.acl;
        conf << "acl_file " << dir_ << "/acl\n";
    }
    if (config.persistence)
        conf << "persistence true\npersistence_location " << dir_ << "/\n";
    // The default of 1000 queued messages per client would drop what a subscriber misses
    // while a broker restarts under a few thousand reads per second. Not 0 ("no limit"):
    // mosquitto 2.0.11 compares a client's queue with it when it refuses a publish (an access
    // list), and with 0 it then drops the publisher's connection.
    conf << "max_queued_messages 100000000\n";
    conf << "log_dest stdout\n";
    conf.close();
    start();
}

BrokerProcess::~BrokerProcess() {
    stop(SIGKILL);
    removeTree(dir_);
}

void BrokerProcess::start() {
    if (pid_ > 0)
        return;
    pid_ = spawn({kBrokerExecutable, "-c", dir_ + "/mosquitto.conf"}, dir_ + "/mosquitto.log");
    for (int i = 0; i < 250; ++i) {
        if (acceptsConnections(port_))
            return;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("mosquitto exited at start:\n" + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("mosquitto did not listen on port " + std::to_string(port_) + ":\n" +
                             log());
}

void BrokerProcess::stop(int sig) {
    if (pid_ <= 0)
        return;
    kill(pid_, sig);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string BrokerProcess::log() const {
    std::ifstream in(dir_ + "/mosquitto.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Subscriber::Subscriber(std::uint16_t port, std::string topic, std::string clientId,
                       std::string user, std::string password, Handler onMessage)
    : onMessage_(std::move(onMessage)), topic_(std::move(topic)) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), clientId.empty(), this);
    if (!mosq_)
        throw std::runtime_error("mosquitto_new failed");
    if (!user.empty())
        mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* obj, int rc) {
        auto* self = static_cast<Subscriber*>(obj);
        if (rc == 0)
            mosquitto_subscribe(m, nullptr, self->topic_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* obj, int, int, const int*) {
        auto* self = static_cast<Subscriber*>(obj);
        std::lock_guard lock(self->mutex_);
        self->subscribed_ = true;
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* obj, const mosquitto_message* m) {
        auto* self = static_cast<Subscriber*>(obj);
        ReceivedMessage r{m->topic,
                          std::string(static_cast<const char*>(m->payload),
                                      static_cast<std::size_t>(m->payloadlen)),
                          m->retain, std::chrono::steady_clock::now()};
        if (self->onMessage_) {
            self->onMessage_(r);
            return;
        }
        std::lock_guard lock(self->mutex_);
        self->messages_.push_back(std::move(r));
    });
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 10);
    mosquitto_loop_start(mosq_);
}

Subscriber::~Subscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

std::vector<ReceivedMessage> Subscriber::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

bool Subscriber::waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& pred,
                         std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (pred(messages_))
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Subscriber::waitSubscribed(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (subscribed_)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vq::test
