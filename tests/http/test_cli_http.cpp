// vq-uhf inventory --http-post end to end: the simulator as the reader, the test webhook server,
// and the command line as an operator runs it.
#include "cli_process.h"
#include "sim_process.h"
#include "webhook_server_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>

using vq::test::CliRun;
using vq::test::WebhookServer;

namespace {

CliRun runCli(std::vector<std::string> args) {
    return vq::test::runCli(VQ_CLI_EXECUTABLE, std::move(args));
}

#define REQUIRE_PYTHON()                                                                           \
    if (!vq::test::pythonAvailable())                                                              \
    GTEST_SKIP() << "python3 is missing; it runs the test webhook server"

// "...; HTTP: 96 delivered, 0 dropped, 0 refused, 0 undelivered" -> the four counts.
std::vector<long> httpCounts(const std::string& err) {
    std::smatch m;
    static const std::regex re(
        R"(; HTTP: (\d+) delivered, (\d+) dropped, (\d+) refused, (\d+) undelivered)");
    if (!std::regex_search(err, m, re))
        return {};
    return {std::stol(m[1]), std::stol(m[2]), std::stol(m[3]), std::stol(m[4])};
}

} // namespace

// Settings that cannot work end the command with status 2 before the port opens: COM 99 does
// not exist, so a port opened first would fail differently.
TEST(CliHttp, SettingsThatCannotWorkAreRefusedBeforeThePortOpens) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--http-post", "ftp://host/x"}, "--http-post: the scheme 'ftp' is not http or https"},
        {{"--http-post", "http:///x"}, "has no host"},
        {{"--http-post", "https://u:s3cret@host/x"}, "names a user or password"},
        {{"--http-batch", "10"}, "--http-batch goes with --http-post"},
        {{"--http-post", "http://h/x", "--http-batch", "0"}, "--http-batch takes a number"},
        {{"--http-post", "http://h/x", "--http-linger", "-1"}, "--http-linger takes ms"},
        {{"--http-post", "http://h/x", "--http-queue", "0"}, "--http-queue takes a number"},
        {{"--http-post", "http://h/x", "--http-cafile", "/etc/hostname"}, "https:// URL"},
        {{"--http-post", "https://h/x", "--http-cafile", "/dev/null"}, "not a regular file"},
        {{"--http-post", "http://h/x", "--http-token-file", "/nonexistent/t"},
         "the HTTP token file '/nonexistent/t'"},
        {{"--http-post", "http://h/x", "--http-token-file", "/dev/zero"}, "not a regular file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"inventory", "--port", "99"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.message);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
    }
}

// Every read written on stdout reaches the server once, with an id of this run, the token in
// the Authorization header and the counts in the summary.
TEST(CliHttp, EveryReadIsPostedWithAnIdAndTheToken) {
    REQUIRE_PYTHON();
    WebhookServer server;
    vq::test::SimProcess sim({"--tags", "4", "--seed", "11"});
    const std::string token = server.dir() + "/token";
    std::ofstream(token) << "dock-7-token\n";
    chmod(token.c_str(), 0600);
    const CliRun r = runCli({"inventory", "--port", std::to_string(sim.com()), "--rounds", "40",
                             "--format", "jsonl", "--http-post", server.url(), "--http-token-file",
                             token, "--http-batch", "50", "--http-linger", "10"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto reads = vq::test::lines(r.out);
    ASSERT_GT(reads.size(), 40u);
    EXPECT_EQ(httpCounts(r.err), (std::vector<long>{static_cast<long>(reads.size()), 0, 0, 0}))
        << r.err;
    const auto items = server.items();
    ASSERT_EQ(items.size(), reads.size());
    std::set<std::string> ids, runs;
    for (const auto& i : items) {
        ids.insert(i.id);
        runs.insert(i.id.substr(0, i.id.find('-')));
    }
    EXPECT_EQ(ids.size(), items.size()) << "ids repeat";
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.begin()->size(), 16u);
    for (const auto& req : server.requests())
        EXPECT_NE(req.find("Bearer dock-7-token"), std::string::npos) << req;
    EXPECT_EQ(r.err.find("dock-7-token"), std::string::npos);
}

// A server that refuses fails the run, as a failed round does, and says why once.
TEST(CliHttp, RefusedReadsFailTheRunAndTheStatusIsNamedOnce) {
    REQUIRE_PYTHON();
    WebhookServer server;
    server.answer(422);
    vq::test::SimProcess sim({"--tags", "3"});
    const CliRun r =
        runCli({"inventory", "--port", std::to_string(sim.com()), "--rounds", "20", "--http-post",
                server.url(), "--http-batch", "5", "--http-linger", "0"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const auto counts = httpCounts(r.err);
    ASSERT_EQ(counts.size(), 4u) << r.err;
    EXPECT_EQ(counts[0], 0);
    EXPECT_GT(counts[2], 0);
    const std::string said = "with HTTP 422 Unprocessable Content";
    const auto first = r.err.find(said);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << r.err;
}
