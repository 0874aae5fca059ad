// The webhook publisher through libcurl against a real HTTP server that the tests stop, restart
// and make refuse or fail: what the server received is compared with what was published.
#include "webhook_server_process.h"

#include "http/curl_transport.h"
#include "http/webhook_publisher.h"
#include "http/webhook_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace vq::http;
using vq::test::WebhookServer;
using namespace std::chrono_literals;

namespace {

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper
// function it would leave only the helper. It has to come before the WebhookServer, whose
// constructor throws when the child process does not come up.
#define REQUIRE_PYTHON()                                                                           \
    do {                                                                                           \
        if (!vq::test::pythonAvailable())                                                          \
            GTEST_SKIP() << "python3 is missing; it runs the test webhook server";                 \
    } while (0)

// Collects the publisher's report lines for the tests to search. The mutex lets a line arrive from
// another thread while a test reads the text. The function from sink() holds a pointer to this
// object, so the object must outlive the publisher; each test declares it first, so it is
// destroyed last.
struct Reports {
    std::mutex m;
    std::string text;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& l) {
            std::lock_guard lock(m);
            text += l + "\n";
        };
    }
    std::string all() {
        std::lock_guard lock(m);
        return text;
    }
};

std::string writeToken(const std::string& dir, const std::string& token) {
    std::string path = dir + "/token";
    // The temporary stream is closed at the end of this statement, so the token is on file before
    // chmod. The newline is not part of the token: the first test expects the header to end right
    // after the token.
    std::ofstream(path) << token << "\n";
    chmod(path.c_str(), 0600);
    return path;
}

// A publisher as the command line makes it, with a shorter back-off so an outage of seconds
// ends in seconds.
std::unique_ptr<Publisher> publisherFor(const WebhookArgs& args, Reports& reports,
                                        std::chrono::milliseconds backoffMax = 2s) {
    // Bad arguments come back as ok == false with a text. Throwing fails the test with that text
    // instead of running it on unusable settings.
    auto s = webhookSettings(args);
    if (!s.ok)
        throw std::runtime_error(s.error);
    // The report sink and the back-off times must be set here, because the settings are handed to
    // the Publisher when it is constructed below.
    s.publisher.report = reports.sink();
    s.publisher.backoffFirst = 100ms;
    s.publisher.backoffMax = backoffMax;
    return std::make_unique<Publisher>(s.publisher, std::make_unique<CurlTransport>(s.transport));
}

// The id must be spelled exactly as ids() spells it, since compare() matches whole strings:
// item(3) carries run1-3, and so does ids(3, 4).
std::string item(int n) {
    return "{\"id\":\"run1-" + std::to_string(n) + "\",\"epc\":\"E2801160600002\"}";
}

// The range is half open: ids(10, 30) gives the 20 ids run1-10 to run1-29.
std::vector<std::string> ids(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i)
        out.push_back("run1-" + std::to_string(i));
    return out;
}

} // namespace

TEST(WebhookServerTest, DeliversBatchesAsJsonWithTheBearerToken) {
    REQUIRE_PYTHON();
    WebhookServer server;
    Reports reports;
    WebhookArgs args;
    args.url = server.url();
    args.tokenFile = writeToken(server.dir(), "tok-Secret.42");
    // 150 is not a multiple of 40, so the last 30 items also show that a batch which never fills
    // is still sent.
    args.batch = 40;
    auto p = publisherFor(args, reports);
    for (int i = 0; i < 150; ++i)
        p->publish(item(i));
    const Counters c = p->finish();
    EXPECT_EQ(c.delivered, 150u);
    // Each item produced must end in exactly one of the four counts; a sum that differs means an
    // item was lost track of or counted twice.
    EXPECT_EQ(c.produced, c.delivered + c.dropped + c.refused + c.undelivered);
    const auto l = vq::test::compare(ids(0, 150), server.items());
    EXPECT_EQ(l.missing, 0u);
    EXPECT_EQ(l.duplicates, 0u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u); // 40 + 40 + 40 + 30
    for (const auto& r : requests) {
        EXPECT_NE(r.find("\"authorization\": \"Bearer tok-Secret.42\""), std::string::npos) << r;
        EXPECT_NE(r.find("\"content_type\": \"application/json\""), std::string::npos) << r;
    }
    EXPECT_EQ(reports.all(), "");
}

TEST(WebhookServerTest, AnOutageOfSecondsLosesNothing) {
    REQUIRE_PYTHON();
    WebhookServer server;
    Reports reports;
    WebhookArgs args;
    args.url = server.url();
    args.batch = 50;
    args.linger = 100ms;
    // The drain has to cover the last back-off wait, at most 2 s here, and then the backlog: up to
    // 700 items, or 14 batches of 50.
    args.drain = 30s;
    auto p = publisherFor(args, reports);
    int n = 0;
    for (; n < 100; ++n)
        p->publish(item(n));
    // The outage must begin after the publisher has worked once, so that the reports can show both
    // the failure and the recovery.
    ASSERT_TRUE(server.waitForItems(100, 200, 10s));
    server.stop();
    // Items go on arriving through the outage, as reads and events do.
    for (int s = 0; s < 30; ++s) {
        // 30 rounds of 20 items, 100 ms apart, put 600 items into an outage of about 3 s. With 100
        // before and 100 after it, n ends at 800.
        for (int k = 0; k < 20; ++k, ++n)
            p->publish(item(n));
        std::this_thread::sleep_for(100ms);
    }
    server.start();
    for (int k = 0; k < 100; ++k, ++n)
        p->publish(item(n));
    const Counters c = p->finish();
    EXPECT_EQ(c.delivered, static_cast<std::uint64_t>(n));
    EXPECT_EQ(c.undelivered + c.dropped + c.refused, 0u);
    const auto l = vq::test::compare(ids(0, n), server.items());
    // Duplicates are printed but not checked: a server killed between recording a batch and
    // answering it gets that batch again.
    EXPECT_EQ(l.missing, 0u) << "duplicates " << l.duplicates;
    EXPECT_EQ(l.foreign, 0u);
    const std::string said = reports.all();
    EXPECT_NE(said.find("; retrying"), std::string::npos) << said;
    EXPECT_NE(said.find("answers again"), std::string::npos) << said;
}

TEST(WebhookServerTest, A400IsRefusedAndNotRetriedA500IsRetried) {
    REQUIRE_PYTHON();
    WebhookServer server;
    Reports reports;
    WebhookArgs args;
    args.url = server.url();
    args.batch = 10;
    args.linger = 20ms;
    args.drain = 20s;
    auto p = publisherFor(args, reports, 200ms);
    server.answer(400);
    for (int i = 0; i < 10; ++i)
        p->publish(item(i));
    // The mode may change only after the first batch has its 400; switched earlier, that batch
    // could meet the 500 and be retried instead of refused.
    ASSERT_TRUE(server.waitForItems(10, 400, 10s));
    server.answer(500);
    for (int i = 10; i < 20; ++i)
        p->publish(item(i));
    // waitForItems() counts copies, not distinct ids. Only ten items can meet the 500, so a count
    // of 20 needs the same batch posted a second time.
    ASSERT_TRUE(server.waitForItems(20, 500, 10s)) << "the 500 batch was not posted twice";
    server.answer(200);
    for (int i = 20; i < 30; ++i)
        p->publish(item(i));
    const Counters c = p->finish();
    EXPECT_EQ(c.refused, 10u);
    EXPECT_EQ(c.delivered, 20u);
    EXPECT_EQ(c.produced, c.delivered + c.dropped + c.refused + c.undelivered);
    // The refused items came once with 400 and never again.
    const auto items = server.items();
    // One id stands for its whole batch. The loop ignores the status, so a wrong second post would
    // be found whether it got 400, 500 or 200.
    std::size_t refusedCopies = 0;
    for (const auto& i : items)
        refusedCopies += i.id == "run1-3";
    EXPECT_EQ(refusedCopies, 1u);
    // compare() looks at status 200 by default, so the copies of run1-10 to run1-19 that got a 500
    // do not count here, and the refused ids do not show up as foreign.
    const auto l = vq::test::compare(ids(10, 30), items);
    EXPECT_EQ(l.missing, 0u);
    const std::string said = reports.all();
    EXPECT_NE(said.find("refused a batch of 10 items with HTTP 400 Bad Request"), std::string::npos)
        << said;
    EXPECT_NE(said.find("HTTP 500 Internal Server Error; retrying"), std::string::npos) << said;
}

// A server that takes batches and fails before it answers makes the publisher post them again:
// the receiver gets them twice and drops the copies by id; nothing is missing.
TEST(WebhookServerTest, ALostAnswerGivesDuplicatesNeverAGap) {
    REQUIRE_PYTHON();
    WebhookServer server;
    Reports reports;
    WebhookArgs args;
    args.url = server.url();
    args.batch = 10;
    args.linger = 20ms;
    args.drain = 20s;
    auto p = publisherFor(args, reports, 200ms);
    server.answer(0);
    for (int i = 0; i < 10; ++i)
        p->publish(item(i));
    // Ten items were published, so 20 records with status 0 mean that the unanswered batch was
    // sent at least twice.
    ASSERT_TRUE(server.waitForItems(20, 0, 10s)) << "the batch was not posted again";
    server.answer(200);
    for (int i = 10; i < 30; ++i)
        p->publish(item(i));
    const Counters c = p->finish();
    EXPECT_EQ(c.delivered, 30u);
    const auto items = server.items();
    const auto l = vq::test::compare(ids(0, 30), items);
    EXPECT_EQ(l.missing, 0u);
    // Every copy the server took, answered or not, is one a receiver must drop by its id.
    const auto all = vq::test::compare(ids(0, 30), items, 0);
    // Only delivered is checked, because run1-10 to run1-29 were published after the switch to 200
    // and count as missing in this comparison.
    EXPECT_GE(all.delivered, 10u);
    EXPECT_NE(reports.all().find("Empty reply from server; retrying"), std::string::npos)
        << reports.all();
}

// A server with a self-signed certificate for 127.0.0.1: trusted when given as the CA file,
// a TLS failure (retried, so undelivered at the end) against the system's store.
TEST(WebhookServerTest, HttpsTrustsTheGivenCaFile) {
    REQUIRE_PYTHON();
    if (access("/usr/bin/openssl", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/openssl is missing; it makes the test certificate";
    // mkdtemp writes the final name over the X characters, so this must be a writable array. The
    // folder is separate from the server's own because the certificate must exist before the
    // server is constructed.
    char tmpl[] = "/tmp/vq-webhook-tls-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl, cert = dir + "/cert.pem", key = dir + "/key.pem";
    // libcurl checks the certificate against the host in the URL, here an IP address, so the
    // address must be in subjectAltName. With -nodes the key is not encrypted and the server can
    // load it without a passphrase.
    const std::string cmd = "/usr/bin/openssl req -x509 -newkey ec -pkeyopt "
                            "ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                            key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    WebhookServer server({cert, key});
    {
        Reports reports;
        WebhookArgs args;
        args.url = server.url();
        // A self-signed certificate is its own issuer, so the same file serves as the CA file.
        args.caFile = cert;
        args.tokenFile = writeToken(dir, "tls-token");
        auto p = publisherFor(args, reports);
        for (int i = 0; i < 5; ++i)
            p->publish(item(i));
        EXPECT_EQ(p->finish().delivered, 5u) << reports.all();
        const auto requests = server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_NE(requests[0].find("Bearer tls-token"), std::string::npos);
    }
    {
        Reports reports;
        WebhookArgs args;
        args.url = server.url();
        // The failure never clears, so finish() can only run out its drain time; a short one keeps
        // the test quick.
        args.drain = 500ms;
        auto p = publisherFor(args, reports);
        p->publish(item(9));
        const Counters c = p->finish();
        EXPECT_EQ(c.undelivered, 1u);
        // An unreachable server would leave the item undelivered too; the word in the report shows
        // that the certificate was the cause.
        EXPECT_NE(reports.all().find("certificate"), std::string::npos) << reports.all();
    }
    std::filesystem::remove_all(dir);
}
