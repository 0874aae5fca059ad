// The LLRP server: one TCP listener, one client at a time, the Reader state machine on a thread
// of its own so that a slow device never holds up the network and a slow client never holds
// up the reads. Qt-free; POSIX sockets and poll on the network thread.
#pragma once

#include "llrp/reader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vq::llrp {

struct ListenAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultPort;
};
// "ADDR:PORT", "[v6]:PORT", "ADDR" or ":PORT"; the problem otherwise.
std::optional<ListenAddress> parseListenAddress(const std::string& text, std::string& problem);

struct ServerCounts {
    std::uint64_t clients = 0;
    std::uint64_t refusedClients = 0; // a client was connected already
    std::uint64_t messagesIn = 0;
    std::uint64_t reportsSent = 0;
    std::uint64_t tagsSent = 0;
    std::uint64_t droppedMessages = 0; // the client did not take them fast enough
    std::uint64_t droppedTags = 0;
    std::uint64_t brokenStreams = 0; // connections closed for a length no message can have
    // From the end of the round whose tags a report carries to its last byte handed to the
    // socket, in microseconds: the p50 and p99 of the reports sent.
    std::uint64_t latencyP50Us = 0;
    std::uint64_t latencyP99Us = 0;
};

class Server {
public:
    // Messages that go out in at most this many bytes wait for the client; beyond it they
    // are dropped and counted.
    static constexpr std::size_t kDefaultQueueBytes = 4u << 20;

    Server(ReaderOps& ops, LlrpClock& clock, ReaderIdentity identity,
           std::size_t queueBytes = kDefaultQueueBytes);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; the error text otherwise.
    std::optional<std::string> listen(const ListenAddress& address);
    // The port bound (useful with port 0).
    std::uint16_t port() const { return boundPort_; }
    // Serves until stop() answers true (asked at least every 100 ms). `say` gets the lines
    // worth a log: clients coming and going, drops.
    void run(const std::function<bool()>& stop, const std::function<void(const std::string&)>& say);
    ServerCounts counts() const;

private:
    struct Impl;
    Impl* impl_;
    int listenFd_ = -1;
    std::uint16_t boundPort_ = 0;
};

} // namespace vq::llrp
