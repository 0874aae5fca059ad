// vq-uhf llrp against vq-uhf inventory on the same simulated line (200 tags at the pace of a
// real 57600 bit/s line): tag reads per second that an LLRP client gets in RO_ACCESS_REPORTs
// (the sum of their TagSeenCount) against the reads per second `inventory --follow` writes,
// and the server's own count of the time from each round's answer to its report's last byte
// on the socket (p50, p99). Prints figures; asserts nothing.
//   bench_llrp [SECONDS]   (default 10 per run)
#include "cli_process.h"
#include "sim_process.h"

#include "llrp/codec.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vq::llrp;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A blocking client socket to the loopback address. It owns the descriptor from construction to
// destruction, and the framer keeps bytes left over between calls of next().
class Connection {
public:
    explicit Connection(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Connection() { ::close(fd_); }
    bool ok() const { return ok_; }
    void send(Param body, std::uint32_t id) const {
        const auto b = encode(Message{kVersion, id, std::move(body)});
        // With MSG_NOSIGNAL a server that has gone away makes send fail instead of killing the
        // benchmark with SIGPIPE.
        [[maybe_unused]] const auto n = ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL);
    }
    // Gives nothing on a timeout, a closed connection or a socket error alike. The timeout applies
    // to each poll, so a message arriving in pieces can take longer than timeoutMs in all.
    std::optional<Message> next(int timeoutMs) {
        while (true) {
            // One recv may bring several messages. Those already buffered must go out before poll,
            // which would otherwise wait for new bytes while a whole message lies ready.
            if (auto m = framer_.next()) {
                return decode(*m).message;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) {
                return std::nullopt;
            }
            std::uint8_t buf[65536];
            const auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            // The bytes may end in the middle of a message; the framer holds that part until a
            // later recv completes it.
            framer_.push(std::span(buf, static_cast<std::size_t>(n)));
        }
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    Framer framer_;
};

// A report entry without a TagSeenCount stands for one read, so entries with counts 2, none and 4
// add up to 7.
std::uint64_t tagReads(const Message& m) {
    std::uint64_t n = 0;
    for (const Param* t : m.body.all(par::TagReportData)) {
        const Param* c = t->sub(par::TagSeenCount);
        n += c != nullptr ? c->num(0) : 1;
    }
    return n;
}

} // namespace

static int run(int seconds) {
    vq::test::SimProcess sim({"--tags", "200", "--line-rate"});
    const std::string com = std::to_string(sim.com());
    const fs::path dir = fs::temp_directory_path() / ("bench_llrp." + std::to_string(::getpid()));
    fs::create_directories(dir);

    // vq-uhf inventory: reads per second of its CSV lines.
    auto start = Clock::now();
    const auto inv =
        vq::test::runCli(VQ_CLI_EXECUTABLE, {"inventory", "--port", com, "--follow", "--duration",
                                             std::to_string(seconds), "--format", "csv"});
    // Measured around the whole call, so starting and ending the process count too, not just the
    // seconds asked for.
    const double invSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::uint64_t invReads = 0;
    for (const auto& line : vq::test::lines(inv.out)) {
        // Only lines that begin with a digit from 1 to 9 are reads; a header line or an empty line
        // adds nothing.
        invReads += line.size() > 0 && line[0] >= '1' && line[0] <= '9' ? 1 : 0;
    }

    // vq-uhf llrp: the same rounds through an ROSpec that reports every tag read at once.
    const fs::path err = dir / "llrp.err";
    // Listening on port 0 lets the system pick a free port, so the real number has to be read back
    // from what the server writes to err.
    const pid_t pid =
        vq::test::startCli(VQ_CLI_EXECUTABLE, {"llrp", "--port", com, "--listen", "127.0.0.1:0"},
                           {"", "/dev/null", err});
    std::uint16_t port = 0;
    const std::regex listening(R"(on 127\.0\.0\.1:(\d+))");
    // Polls the file every 50 ms, at most 100 times, which gives the server about 5 s to come up.
    // Port 0 means not found yet.
    for (int i = 0; i < 100 && port == 0; ++i) {
        std::smatch m;
        const std::string text = vq::test::slurp(err);
        if (std::regex_search(text, m, listening)) {
            port = static_cast<std::uint16_t>(std::stoi(m[1]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (port == 0) {
        std::fprintf(stderr, "bench_llrp: vq-uhf llrp did not come up: %s\n",
                     vq::test::slurp(err).c_str());
        return 1;
    }
    Connection c(port);
    c.next(2000); // the connection event
    // Antenna 1 only, with no stop trigger of its own: the inventory goes on until the ROSpec
    // around it is stopped.
    Param ai(par::AISpec, {Value::list({1})},
             {Param(par::AISpecStopTrigger, {val::AIStopNull, 0}),
              Param(par::InventoryParameterSpec, {1, val::ProtocolC1G2})});
    // N = 1 asks for a report after each tag. Of the content flags, the ninth turns on
    // TagSeenCount, which tagReads sums; the fourth and seventh add the antenna and the first-seen
    // time.
    Param report(par::ROReportSpec, {val::ReportUponNTagsOrEndOfAISpec, 1},
                 {Param(par::TagReportContentSelector, {0, 0, 0, 1, 0, 0, 1, 0, 1, 0})});
    // Null triggers at both ends leave starting and stopping to the client's messages. The ROSpec
    // is added as disabled and has to be enabled before it can start.
    Param ro(par::ROSpec, {1, 0, val::Disabled},
             {Param(par::ROBoundarySpec, {},
                    {Param(par::ROSpecStartTrigger, {val::StartNull}),
                     Param(par::ROSpecStopTrigger, {val::StopNull, 0})}),
              ai, report});
    // The three requests depend on each other in this order and all name ROSpec 1. Their responses
    // are not awaited here; they come through the loop below among the reports.
    c.send(Param(msg::AddROSpec, {}, {ro}), 1);
    c.send(Param(msg::EnableROSpec, {1}), 2);
    c.send(Param(msg::StartROSpec, {1}), 3);
    std::uint64_t reads = 0;
    std::optional<Clock::time_point> t0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // A full second without a message ends the loop early. Time counts from the StartROSpec
    // response, so adding and enabling the ROSpec do not lower the rate.
    while (Clock::now() < end) {
        auto m = c.next(1000);
        if (!m) {
            break;
        }
        if (m->type() == msg::StartROSpecResponse) {
            t0 = Clock::now();
        }
        reads += m->type() == msg::ROAccessReport ? tagReads(*m) : 0;
    }
    c.send(Param(msg::StopROSpec, {1}), 4);
    // Reports sent before the stop took effect still arrive ahead of its response. They are
    // counted, and the clock runs on to the same point, so reads and seconds cover the same span.
    while (auto m = c.next(2000)) {
        reads += m->type() == msg::ROAccessReport ? tagReads(*m) : 0;
        if (m->type() == msg::StopROSpecResponse) {
            break;
        }
    }
    // Without a start response the time is 0, and the rate below then becomes 0 instead of a
    // division by zero.
    const double llrpSeconds = t0 ? std::chrono::duration<double>(Clock::now() - *t0).count() : 0;
    c.send(Param(msg::CloseConnection), 5);
    c.next(2000);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // Read only after waitpid, when the server has ended, so that what it writes on its way out is
    // in the file too.
    const std::string summary = vq::test::slurp(err);
    std::smatch lat;
    const std::regex latency(R"(p50 (\d+) us, p99 (\d+) us)");
    const bool haveLatency = std::regex_search(summary, lat, latency);

    const double invRate = invSeconds > 0 ? static_cast<double>(invReads) / invSeconds : 0;
    const double llrpRate = llrpSeconds > 0 ? static_cast<double>(reads) / llrpSeconds : 0;
    std::printf("200 tags at 57600 bit/s, %d s each\n", seconds);
    std::printf("vq-uhf inventory --follow: %llu reads in %.2f s = %.1f reads/s\n",
                static_cast<unsigned long long>(invReads), invSeconds, invRate);
    std::printf("vq-uhf llrp (RO_ACCESS_REPORT, N=1): %llu tag reads in %.2f s = %.1f reads/s\n",
                static_cast<unsigned long long>(reads), llrpSeconds, llrpRate);
    std::printf("ratio llrp / inventory: %.3f (goal >= 0.95)\n",
                invRate > 0 ? llrpRate / invRate : 0.0);
    if (haveLatency) {
        // The server counts in microseconds: 1800 is printed as 1.800 ms.
        std::printf(
            "round's answer to report on the socket: p50 %.3f ms, p99 %.3f ms (goal p99 < 5 ms)\n",
            std::stod(lat[1]) / 1000.0, std::stod(lat[2]) / 1000.0);
    } else {
        std::printf("no latency figures from the server: %s\n", summary.c_str());
    }
    fs::remove_all(dir);
    return 0;
}

int main(int argc, char** argv) {
    try {
        return run(argc > 1 ? std::atoi(argv[1]) : 10);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_llrp: %s\n", e.what());
        return 1;
    }
}
