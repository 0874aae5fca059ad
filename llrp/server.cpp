/*
 * Listens on a TCP port and passes LLRP messages between one client and a Reader over two threads.
 * Server::run is the network thread: it polls, cuts received bytes into messages for the inbox and
 * sends what stands in the outbox, while Impl::readerLoop runs the Reader on its own thread and
 * queues its output. The queues and flags between them are guarded by Impl::mutex; a condition
 * variable wakes the reader thread and a byte in a pipe wakes poll. Session numbers tie output to
 * the client it was made for. listen() has to succeed before run() can accept clients.
 */
#include "llrp/server.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vq::llrp {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Messages from the client that wait for the reader thread; past this the network thread
// stops reading from the socket until the reader has caught up.
constexpr std::size_t kMaxInbox = 256;

// An encoded message on its way to the socket. The session number lets the network thread skip a
// message made for a former client, and tags is kept so that drops and sends can be counted
// without decoding the bytes again.
struct Outgoing {
    std::vector<std::uint8_t> bytes;
    std::uint64_t session = 0;
    std::size_t tags = 0; // tag reports in it
    // Set only for ROAccessReport; other messages leave it empty and add no latency sample.
    std::optional<SteadyClock::time_point> roundEnd;
};

void setNonBlocking(int fd) {
    // The present flags are read first because F_SETFL replaces the whole set; writing O_NONBLOCK
    // alone would clear the others.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Call it right after the call that failed, since a later library call may overwrite errno.
std::string errnoText() {
    return std::strerror(errno);
}

// Clock of ReaderOps' rounds as seen from outside: the server wraps the ops to learn when a
// round's answer came, so that a report can be timed from there to the socket.
class TimedOps : public ReaderOps {
public:
    // Keeps only a reference, so the wrapped ops must outlive this object.
    explicit TimedOps(ReaderOps& inner) : inner_(inner) {}
    Round inventory() override {
        Round r = inner_.inventory();
        // Taken after inner_.inventory() has returned, so the time spent in the round itself is
        // not part of a report's latency.
        lastRoundEnd = SteadyClock::now();
        return r;
    }
    std::optional<std::string> setPower(std::uint8_t dBm) override { return inner_.setPower(dBm); }
    TagResult readWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank, std::uint8_t ptr,
                        std::uint8_t count, std::uint32_t password) override {
        return inner_.readWords(epc, bank, ptr, count, password);
    }
    TagResult writeWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank, std::uint8_t ptr,
                         const std::vector<std::uint16_t>& words, std::uint32_t password) override {
        return inner_.writeWords(epc, bank, ptr, words, password);
    }
    TagResult lock(const std::vector<std::uint8_t>& epc, std::uint8_t area, std::uint8_t level,
                   std::uint32_t password) override {
        return inner_.lock(epc, area, level, password);
    }
    TagResult kill(const std::vector<std::uint8_t>& epc, std::uint32_t killPassword) override {
        return inner_.kill(epc, killPassword);
    }
    // Written by inventory() and read by Impl::queue without a lock of its own; the network thread
    // queues only an ErrorMessage, for which queue does not read it.
    SteadyClock::time_point lastRoundEnd{};

private:
    ReaderOps& inner_;
};

} // namespace

// Splits the text into host and port, then checks the port. A part left out keeps the default of
// ListenAddress, so an empty text gives both defaults and ":6000" gives the default host with port
// 6000. On failure problem is set and nothing is returned; on success problem is left as it was.
std::optional<ListenAddress> parseListenAddress(const std::string& text, std::string& problem) {
    ListenAddress a;
    std::string host = text;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            problem = "an IPv6 address in [ ] lacks its ]";
            return std::nullopt;
        }
        // For "[::1]:5084" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, "::1", and the port starts at index 6.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                problem = "expected :PORT after the address";
                return std::nullopt;
            }
            port = text.substr(close + 2);
        }
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        // The first and the last colon differ, so there is more than one, as in "::1"; where the
        // port would begin can't be told without brackets.
        if (text.find(':') != colon) {
            problem = "an IPv6 address goes in [ ], as [::1]:5084";
            return std::nullopt;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (!host.empty()) {
        a.host = host;
    }
    // The test for a trailing colon catches "host:" and "[::1]:", where a port was announced but
    // not given; without it they would silently get the default port.
    if (!port.empty() || text.ends_with(":")) {
        // The order matters: std::stoul throws on an empty or non-numeric text, so those are ruled
        // out first, and at most 5 digits keeps the value to 99999 before it is compared with
        // 65535.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) ||
            std::stoul(port) > 65535) {
            problem = "the port must be a number from 0 to 65535";
            return std::nullopt;
        }
        a.port = static_cast<std::uint16_t>(std::stoul(port));
    }
    return a;
}

struct Server::Impl {
    Impl(ReaderOps& ops, LlrpClock& clock, ReaderIdentity identity, std::size_t queueBytes)
        : timed(ops), reader(timed, clock, std::move(identity)), queueLimit(queueBytes) {}

    // Must stay declared before reader: members are built in declaration order, and reader is
    // constructed with a reference to timed.
    TimedOps timed;
    Reader reader;
    const std::size_t queueLimit;

    // Guards the queues, flags, counts and latencies below. It is released around calls into
    // reader, which may take as long as the device does, so each flag has to be looked at again
    // once the lock is back.
    std::mutex mutex;
    std::condition_variable wake; // the reader thread waits on it
    // Network -> reader.
    std::deque<std::vector<std::uint8_t>> inbox;
    // connectPending and leavePending carry the client's coming and going to the reader thread,
    // which clears each one as it acts on it. Both can be set at once when a client leaves and the
    // next arrives during one reader call.
    bool connectPending = false;
    bool leavePending = false;
    std::uint64_t session = 0; // the client the reader thread serves; 0: none
    bool quit = false;
    // Reader -> network.
    std::deque<Outgoing> outbox;
    // Sum of the sizes of the messages in outbox; whoever removes a message must subtract its
    // size. The message being sent has already left this sum.
    std::size_t outboxBytes = 0;
    bool closeAfterOutput = false;
    int wakeWrite = -1; // a byte written here wakes the network thread's poll

    ServerCounts counts;
    std::vector<std::uint64_t> latencies;

    // The pipe is non-blocking, so a full one makes the write fail instead of blocking. That loses
    // nothing: the bytes already in it wake poll.
    void notifyNetwork() const {
        const char b = 1;
        [[maybe_unused]] const auto n = ::write(wakeWrite, &b, 1);
    }

    // Called with the mutex held.
    void queue(const Message& m, std::uint64_t forSession) {
        Outgoing o;
        o.bytes = encode(m);
        o.session = forSession;
        if (m.type() == msg::ROAccessReport) {
            o.tags = m.body.all(par::TagReportData).size();
            o.roundEnd = timed.lastRoundEnd;
        }
        // A message is dropped whole, never cut. With a limit of 4194304 and 4194000 bytes
        // waiting, one of 304 bytes still fits and one of 305 is dropped and counted.
        if (outboxBytes + o.bytes.size() > queueLimit) {
            ++counts.droppedMessages;
            counts.droppedTags += o.tags;
            return;
        }
        outboxBytes += o.bytes.size();
        outbox.push_back(std::move(o));
    }

    // Each pass first tells the reader of clients leaving and coming, then feeds it the inbox,
    // lets it take one step and queues its output. step() also runs with no client connected; the
    // output is then taken and thrown away.
    void readerLoop() {
        std::unique_lock lock(mutex);
        std::uint64_t served = 0;
        while (!quit) {
            // Leaving is handled before connecting, so that when both are pending the old client
            // is ended before the new one begins. The other way round, clientLeft() would end the
            // new client.
            if (leavePending) {
                leavePending = false;
                lock.unlock();
                reader.clientLeft();
                lock.lock();
                served = 0;
            }
            if (connectPending) {
                connectPending = false;
                // Read under the lock together with the flag, so served names the client that
                // clientConnected() is about to announce.
                served = session;
                lock.unlock();
                reader.clientConnected();
                lock.lock();
            }
            while (!inbox.empty() && served != 0) {
                auto bytes = std::move(inbox.front());
                inbox.pop_front();
                lock.unlock();
                reader.receive(bytes);
                lock.lock();
                notifyNetwork(); // room in the inbox again
                // The client changed while receive() ran unlocked; the inbox may now hold the next
                // client's messages, which must wait until the reader has been told of the change.
                if (leavePending || connectPending) {
                    break;
                }
            }
            if (leavePending || connectPending) {
                continue;
            }
            lock.unlock();
            const auto next = reader.step();
            auto out = reader.takeOutput();
            const bool close = reader.closeRequested();
            lock.lock();
            // The lock was released during step(), and the client may have gone or been replaced
            // meanwhile; its output must not reach another client.
            if (served != 0 && served == session) {
                for (const Message& m : out) {
                    queue(m, served);
                }
                if (close) {
                    // Set under the same lock that queued the last messages, so the network thread
                    // can't see the flag before they are in the outbox.
                    closeAfterOutput = true;
                }
                if (!out.empty() || close) {
                    notifyNetwork();
                }
            }
            // These may have been set while the lock was released, when no one waited on the
            // condition variable; sleeping now would miss that notification and delay the work by
            // up to half a second.
            if (!inbox.empty() || leavePending || connectPending || quit) {
                continue;
            }
            // The sleep is capped at 500 ms: a next step due in 2000000 us waits 500000, one due
            // in 20000 waits 20000, and one due at 0 or earlier doesn't wait at all. An early
            // wakeup does no harm, as the loop looks at everything afresh.
            const auto wait = next ? std::min<Micros>(*next, Micros(500'000)) : Micros(500'000);
            if (wait.count() > 0) {
                wake.wait_for(lock, wait);
            }
        }
    }
};

Server::Server(ReaderOps& ops, LlrpClock& clock, ReaderIdentity identity, std::size_t queueBytes)
    : impl_(new Impl(ops, clock, std::move(identity), queueBytes)) {}

// run() must have returned by then: its reader thread works on impl_ and is joined at the end of
// run().
Server::~Server() {
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
    delete impl_;
}

// Tries the resolved addresses in order and keeps the first that can be bound and listened on. If
// none can, the error of the last attempt is returned.
std::optional<std::string> Server::listen(const ListenAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int e = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); e != 0) {
        return "cannot resolve " + address.host + ": " + ::gai_strerror(e);
    }
    std::string error = "no address to listen on";
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = errnoText();
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
            // The text is built before the close, which could change errno.
            error = "cannot listen on " + address.host + ":" + port + ": " + errnoText();
            ::close(fd);
            continue;
        }
        // With port 0 the system picks the port, so the real one is read back from the socket, in
        // network byte order.
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        boundPort_ =
            ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        // A connection can vanish between poll and accept; on a blocking socket accept would then
        // hold up the whole loop.
        setNonBlocking(fd);
        listenFd_ = fd;
        ::freeaddrinfo(found);
        return std::nullopt;
    }
    ::freeaddrinfo(found);
    return error;
}

// Sorts a copy, so the samples stay as recorded. With 200 samples the p50 is element 100 and the
// p99 element 198, counted from 0; with no samples both stay 0.
ServerCounts Server::counts() const {
    std::lock_guard lock(impl_->mutex);
    ServerCounts c = impl_->counts;
    auto l = impl_->latencies;
    if (!l.empty()) {
        std::sort(l.begin(), l.end());
        c.latencyP50Us = l[l.size() / 2];
        c.latencyP99Us = l[std::min(l.size() - 1, l.size() * 99 / 100)];
    }
    return c;
}

void Server::run(const std::function<bool()>& stop,
                 const std::function<void(const std::string&)>& say) {
    Impl& s = *impl_;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        say("cannot make a pipe: " + errnoText());
        return;
    }
    // Set before the reader thread starts, which is why notifyNetwork can read it without the
    // mutex.
    s.wakeWrite = pipeFds[1];
    std::thread readerThread([&s] { s.readerLoop(); });

    int client = -1;
    // Raised before use, so the first client gets session 1 and 0 stays free to mean no client.
    std::uint64_t nextSession = 0;
    std::uint64_t session = 0;
    Framer framer;
    std::vector<std::uint8_t> sending;
    std::size_t sent = 0;
    // The message being sent, held outside the outbox so that a partial send can go on in a later
    // pass without the lock.
    std::optional<Outgoing> current;
    bool closing = false; // send what is queued, then close
    std::uint64_t droppedSaid = 0;
    auto lastDropSay =
        SteadyClock::now() - std::chrono::seconds(10); // the first drop is said at once

    // Takes the mutex itself, so it must not be called with the mutex held. With no client it does
    // nothing, which lets the end of run() call it in either case.
    const auto dropClient = [&](const std::string& why) {
        if (client < 0) {
            return;
        }
        ::close(client);
        client = -1;
        say("client left: " + why);
        std::lock_guard lock(s.mutex);
        s.session = 0;
        s.leavePending = true;
        // A client that left before the reader thread noticed it is never announced; the reader
        // then gets clientLeft() without a clientConnected() for it.
        s.connectPending = false;
        s.inbox.clear();
        s.outbox.clear();
        s.outboxBytes = 0;
        s.closeAfterOutput = false;
        s.wake.notify_one();
    };

    std::vector<std::uint8_t> buffer(64 * 1024);
    while (!stop()) {
        // The listener is entry 0, the pipe entry 1, and the client, if there is one, comes last.
        // The list is rebuilt on each pass because the client and its events change.
        std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}, {pipeFds[0], POLLIN, 0}};
        bool wantWrite = false;
        bool inboxFull = false;
        {
            std::lock_guard lock(s.mutex);
            wantWrite = current.has_value() || !s.outbox.empty();
            inboxFull = s.inbox.size() >= kMaxInbox;
            if (s.closeAfterOutput) {
                closing = true;
            }
        }
        if (client >= 0) {
            short events = 0;
            // With POLLIN left out, unread bytes pile up in the socket and TCP slows the sender.
            // The inbox limit is tested only here, before a read, so the messages of one 64 KiB
            // read can carry it past 256.
            if (!inboxFull && !closing) {
                events |= POLLIN;
            }
            if (wantWrite) {
                events |= POLLOUT;
            }
            fds.push_back({client, events, 0});
        }
        if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) {
            say("poll failed: " + errnoText());
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            // Reads until the pipe is empty, so that many wakeups cost one pass; a byte left
            // behind would make the next poll return at once.
            while (::read(pipeFds[0], drain, sizeof drain) > 0) {
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                if (client >= 0) {
                    // One client at a time: the newcomer learns why and is closed.
                    Param data(par::ReaderEventNotificationData, {},
                               {Param(par::UTCTimestamp,
                                      {static_cast<std::uint64_t>(
                                          std::chrono::duration_cast<Micros>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count())}),
                                Param(par::ConnectionAttemptEvent,
                                      {val::ConnFailedClientInitiatedConnectionExists})});
                    const auto bytes = encode(
                        Message{kVersion, 0, Param(msg::ReaderEventNotification, {}, {data})});
                    [[maybe_unused]] const auto n =
                        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    ::close(fd);
                    std::lock_guard lock(s.mutex);
                    ++s.counts.refusedClients;
                    // say is called with the mutex held here, so it must not call counts(), which
                    // locks the same mutex.
                    say("refused a second client: one is connected");
                } else {
                    // recv below passes no MSG_DONTWAIT, so the socket itself has to be
                    // non-blocking.
                    setNonBlocking(fd);
                    client = fd;
                    session = ++nextSession;
                    // Leftover bytes and a half-sent message of the former client must not run
                    // into the new stream.
                    framer = Framer();
                    current.reset();
                    closing = false;
                    say("client connected");
                    std::lock_guard lock(s.mutex);
                    ++s.counts.clients;
                    s.session = session;
                    s.connectPending = true;
                    s.wake.notify_one();
                }
            }
        }
        if (client < 0) {
            continue;
        }
        const short rev = fds.back().revents;
        if ((rev & (POLLERR | POLLNVAL)) != 0) {
            dropClient("connection error");
            continue;
        }
        // A hangup is read too: data sent before it may still wait, and a recv of 0 then marks the
        // end.
        if ((rev & (POLLIN | POLLHUP)) != 0) {
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                dropClient(n == 0 ? "closed by the client" : errnoText());
                continue;
            }
            if (n > 0) {
                framer.push(std::span(buffer.data(), static_cast<std::size_t>(n)));
                std::lock_guard lock(s.mutex);
                // Complete messages received ahead of a broken header still go to the reader.
                while (auto m = framer.next()) {
                    ++s.counts.messagesIn;
                    s.inbox.push_back(std::move(*m));
                }
                if (framer.broken()) {
                    // No message can be that long or short: nothing after it can be found, so
                    // the client is told why and the connection ends.
                    const Header h = framer.brokenHeader();
                    Fault f;
                    f.code = status::M_OverflowField;
                    f.text = "message length " + std::to_string(h.length) + " is outside " +
                             std::to_string(kHeaderSize) + "-" + std::to_string(kMaxMessageLength) +
                             "; the connection closes";
                    ++s.counts.brokenStreams;
                    // The error takes its place behind answers already queued. If the queue is
                    // full it is dropped, but the connection closes all the same.
                    s.queue(Message{kVersion, h.id, Param(msg::ErrorMessage, {}, {statusParam(f)})},
                            session);
                    closing = true;
                    s.closeAfterOutput = true;
                    say("closing the connection: " + f.text);
                }
                s.wake.notify_one();
            }
        }
        // Send what is queued, as much as the socket takes.
        while (client >= 0) {
            if (!current) {
                std::lock_guard lock(s.mutex);
                while (!s.outbox.empty() && s.outbox.front().session != session) {
                    s.outboxBytes -= s.outbox.front().bytes.size();
                    s.outbox.pop_front();
                }
                if (s.outbox.empty()) {
                    break;
                }
                current = std::move(s.outbox.front());
                s.outboxBytes -= current->bytes.size();
                s.outbox.pop_front();
                sent = 0;
            }
            // Sent without asking for POLLOUT first: a full socket only gives EAGAIN. MSG_NOSIGNAL
            // turns a vanished peer into an error instead of a SIGPIPE.
            const ssize_t n = ::send(client, current->bytes.data() + sent,
                                     current->bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno != EAGAIN && errno != EINTR) {
                    dropClient(errnoText());
                }
                break;
            }
            sent += static_cast<std::size_t>(n);
            // The socket took only a part. Of 10000 bytes with 6000 taken, sent stays at 6000 and
            // a later pass sends the other 4000.
            if (sent < current->bytes.size()) {
                break;
            }
            if (current->tags > 0) {
                std::lock_guard lock(s.mutex);
                ++s.counts.reportsSent;
                s.counts.tagsSent += current->tags;
                if (current->roundEnd) {
                    s.latencies.push_back(static_cast<std::uint64_t>(
                        std::chrono::duration_cast<Micros>(SteadyClock::now() - *current->roundEnd)
                            .count()));
                }
            }
            current.reset();
        }
        // Closes only once neither a half-sent message nor a queued one is left.
        if (client >= 0 && closing && !current) {
            bool empty = false;
            {
                std::lock_guard lock(s.mutex);
                empty = s.outbox.empty();
            }
            if (empty) {
                dropClient("closed by the reader");
            }
        }
        {
            std::lock_guard lock(s.mutex);
            // Warns at most once in about 5 seconds and only if the total has grown, so a burst of
            // drops gives one line with the running totals.
            if (s.counts.droppedMessages > droppedSaid &&
                SteadyClock::now() - lastDropSay > std::chrono::seconds(5)) {
                say(std::to_string(s.counts.droppedMessages) + " messages (" +
                    std::to_string(s.counts.droppedTags) +
                    " tag reports) dropped so far: the client does not read fast enough");
                droppedSaid = s.counts.droppedMessages;
                lastDropSay = SteadyClock::now();
            }
        }
    }
    dropClient("the server stops");
    {
        std::lock_guard lock(s.mutex);
        s.quit = true;
        s.wake.notify_one();
    }
    // Joined before the pipe is closed, as the reader thread may still write to it; the join lasts
    // until a running device call has returned.
    readerThread.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

} // namespace vq::llrp
