// The server on real sockets, with a device that answers at once: one client at a time,
// malformed streams, a client that leaves mid-ROSpec, a client that does not read.
#include "llrp/server.h"

#include "llrp_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vq::llrp;
using namespace vq::llrp::test;
using namespace std::chrono_literals;

namespace {

class RealClock : public LlrpClock {
public:
    Micros uptime() override {
        return std::chrono::duration_cast<Micros>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    Micros utc() override {
        return std::chrono::duration_cast<Micros>(
            std::chrono::system_clock::now().time_since_epoch());
    }
};

class QuickOps : public ReaderOps {
public:
    std::atomic<int> rounds{0};
    std::vector<std::vector<std::uint8_t>> field = {epc96(1), epc96(2), epc96(3)};
    Round inventory() override {
        ++rounds;
        std::this_thread::sleep_for(1ms);
        return Round{true, field, {}};
    }
    std::optional<std::string> setPower(std::uint8_t) override { return std::nullopt; }
    TagResult readWords(const std::vector<std::uint8_t>&, std::uint8_t, std::uint8_t, std::uint8_t,
                        std::uint32_t) override {
        return {};
    }
    TagResult writeWords(const std::vector<std::uint8_t>&, std::uint8_t, std::uint8_t,
                         const std::vector<std::uint16_t>&, std::uint32_t) override {
        return {};
    }
    TagResult lock(const std::vector<std::uint8_t>&, std::uint8_t, std::uint8_t,
                   std::uint32_t) override {
        return {};
    }
    TagResult kill(const std::vector<std::uint8_t>&, std::uint32_t) override { return {}; }
};

class Client {
public:
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ADD_FAILURE() << "cannot connect";
        }
    }
    ~Client() { ::close(fd_); }
    void send(const std::vector<std::uint8_t>& b) const {
        std::size_t sent = 0;
        while (sent < b.size()) {
            const auto n = ::send(fd_, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    void send(Param body, std::uint32_t id) const {
        send(encode(Message{kVersion, id, std::move(body)}));
    }
    // The next message, or nothing at the end of the stream or after 3 s.
    std::optional<Message> next() {
        while (true) {
            if (auto m = framer_.next()) {
                Decoded d = decode(*m);
                EXPECT_TRUE(d.fault.ok()) << d.fault.text;
                return d.message;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0) {
                return std::nullopt;
            }
            std::uint8_t buf[4096];
            const auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            framer_.push(std::span(buf, static_cast<std::size_t>(n)));
        }
    }
    // The next message of type, skipping others.
    std::optional<Message> until(std::uint16_t type) {
        while (auto m = next()) {
            if (m->type() == type) {
                return m;
            }
        }
        return std::nullopt;
    }
    bool closedByPeer() {
        while (next()) {
        }
        std::uint8_t b;
        return ::recv(fd_, &b, 1, MSG_DONTWAIT) == 0;
    }

private:
    int fd_ = -1;
    Framer framer_;
};

class LlrpServer : public ::testing::Test {
protected:
    QuickOps ops;
    RealClock clock;
    std::unique_ptr<Server> server;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<std::string> said;
    std::mutex saidMutex;

    void start(std::size_t queueBytes = Server::kDefaultQueueBytes) {
        server = std::make_unique<Server>(ops, clock, ReaderIdentity{}, queueBytes);
        ASSERT_EQ(server->listen({"127.0.0.1", 0}), std::nullopt);
        thread = std::thread([this] {
            server->run([this] { return stop.load(); },
                        [this](const std::string& s) {
                            std::lock_guard lock(saidMutex);
                            said.push_back(s);
                        });
        });
    }
    void TearDown() override {
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
    }
    static std::uint64_t connectionStatus(const Message& m) {
        return m.body.sub(par::ReaderEventNotificationData)
            ->sub(par::ConnectionAttemptEvent)
            ->num(0);
    }
    void startROSpec(Client& c, const ROSpecShape& shape) {
        c.send(Param(msg::AddROSpec, {}, {roSpec(shape)}), 1);
        ASSERT_EQ(c.until(msg::AddROSpecResponse)->body.sub(par::LLRPStatus)->num(0), 0u);
        c.send(Param(msg::EnableROSpec, {shape.id}), 2);
        ASSERT_TRUE(c.until(msg::EnableROSpecResponse));
        c.send(Param(msg::StartROSpec, {shape.id}), 3);
        ASSERT_EQ(c.until(msg::StartROSpecResponse)->body.sub(par::LLRPStatus)->num(0), 0u);
    }
};

} // namespace

TEST_F(LlrpServer, SecondClientIsToldAndClosed) {
    start();
    Client first(server->port());
    auto hello = first.next();
    ASSERT_TRUE(hello);
    EXPECT_EQ(connectionStatus(*hello), val::ConnSuccess);
    Client second(server->port());
    auto refused = second.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(connectionStatus(*refused), val::ConnFailedClientInitiatedConnectionExists);
    EXPECT_TRUE(second.closedByPeer());
    // The first client is still served.
    first.send(Param(msg::GetReaderCapabilities, {0}), 9);
    EXPECT_TRUE(first.until(msg::GetReaderCapabilitiesResponse));
    EXPECT_EQ(server->counts().refusedClients, 1u);
}

TEST_F(LlrpServer, MalformedInputGetsAnErrorOrTheConnectionClosed) {
    start();
    {
        Client c(server->port());
        ASSERT_TRUE(c.next());
        // A whole message of an unknown type, then a truncated parameter: each answered.
        c.send(encode(Message{kVersion, 5, Param(777)}));
        auto e = c.until(msg::ErrorMessage);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->body.sub(par::LLRPStatus)->num(0), status::M_UnsupportedMessage);
        c.send(std::vector<std::uint8_t>{0x04, 0x14, 0, 0, 0, 12, 0, 0, 0, 6, 0x00, 0xB1});
        auto r = c.until(msg::AddROSpecResponse);
        ASSERT_TRUE(r);
        EXPECT_NE(r->body.sub(par::LLRPStatus)->num(0), 0u);
        // A megabyte of garbage: an error message, then the end of the connection.
        std::vector<std::uint8_t> garbage(1 << 20);
        std::uint32_t x = 31;
        for (auto& b : garbage) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 16);
        }
        garbage[2] = 0x7F; // a length far beyond any message
        c.send(garbage);
        EXPECT_TRUE(c.until(msg::ErrorMessage));
        EXPECT_TRUE(c.closedByPeer());
    }
    // The server goes on with the next client.
    Client next(server->port());
    auto hello = next.next();
    ASSERT_TRUE(hello);
    EXPECT_EQ(connectionStatus(*hello), val::ConnSuccess);
    EXPECT_EQ(server->counts().brokenStreams, 1u);
}

TEST_F(LlrpServer, ClientLeavingMidROSpecStopsIt) {
    start();
    {
        Client c(server->port());
        ASSERT_TRUE(c.next());
        startROSpec(c, {});
        ASSERT_TRUE(c.until(msg::ROAccessReport));
    }
    std::this_thread::sleep_for(200ms);
    const int rounds = ops.rounds;
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ops.rounds, rounds);
}

TEST_F(LlrpServer, SlowClientNeverHoldsUpTheReads) {
    ops.field.clear();
    for (int i = 0; i < 250; ++i) {
        ops.field.push_back(epc96(static_cast<std::uint8_t>(i)));
        ops.field.back()[10] = static_cast<std::uint8_t>(i >> 8);
    }
    start(16 * 1024);
    Client c(server->port());
    ASSERT_TRUE(c.next());
    startROSpec(c, {});
    // The client stops reading: the socket buffers fill, then the queue, then drops begin,
    // while the rounds go on. How soon depends on the machine (a sanitizer build is slower).
    for (int waited = 0; server->counts().droppedMessages == 0 && waited < 300; ++waited) {
        std::this_thread::sleep_for(100ms);
    }
    const int rounds = ops.rounds;
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(ops.rounds, rounds);
    const ServerCounts counts = server->counts();
    EXPECT_GT(counts.droppedMessages, 0u);
    EXPECT_GT(counts.droppedTags, 0u);
    {
        std::lock_guard lock(saidMutex);
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& s) {
            return s.find("dropped") != std::string::npos;
        }));
    }
    // Reading again, the client gets reports again.
    EXPECT_TRUE(c.until(msg::ROAccessReport));
}

TEST(LlrpListenAddress, ParsesHostAndPortAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, std::uint16_t>> want;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:5084", std::pair<std::string, std::uint16_t>{"127.0.0.1", 5084}},
        {"0.0.0.0", std::pair<std::string, std::uint16_t>{"0.0.0.0", 5084}},
        {":6000", std::pair<std::string, std::uint16_t>{"127.0.0.1", 6000}},
        {"[::1]:6001", std::pair<std::string, std::uint16_t>{"::1", 6001}},
        {"[::]", std::pair<std::string, std::uint16_t>{"::", 5084}},
        {"::1:5084", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:50x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]5084", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const auto a = parseListenAddress(c.text, problem);
        EXPECT_EQ(a ? std::optional(std::pair(a->host, a->port)) : std::nullopt, c.want);
        EXPECT_EQ(problem.empty(), c.want.has_value());
    }
}
