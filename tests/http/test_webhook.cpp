// The webhook publisher's own logic, without a network: the URL and settings checks, the queue
// and its counters, the answer table, the back-off, and the publisher's batching, retries and
// refusals through a scripted transport.
#include "http/backoff.h"
#include "http/batch_queue.h"
#include "http/post_outcome.h"
#include "http/webhook_publisher.h"
#include "http/webhook_settings.h"
#include "http/webhook_url.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace vq::http;
using namespace std::chrono_literals;

namespace {

std::string item(int n) {
    return "{\"id\":\"r-" + std::to_string(n) + "\"}";
}

void expectBalanced(const Counters& c) {
    EXPECT_EQ(c.produced, c.delivered + c.dropped + c.refused + c.undelivered);
}

// Answers POSTs from a script (the last answer repeats) and keeps every body; a gate can hold
// the POSTs back to keep a batch out.
class ScriptedTransport : public Transport {
public:
    explicit ScriptedTransport(std::deque<PostResult> script) : script_(std::move(script)) {}

    PostResult post(const std::string& body, std::chrono::milliseconds) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
        bodies_.push_back(body);
        PostResult r = script_.front();
        if (script_.size() > 1)
            script_.pop_front();
        changed_.notify_all();
        return r;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    bool waitForPosts(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return bodies_.size() >= n; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PostResult> script_;
    std::vector<std::string> bodies_;
    bool open_ = true;
};

PostResult ok() {
    return {200, {}};
}
PostResult status(long s) {
    return {s, {}};
}
PostResult noConnection() {
    return {0, "Failed to connect to 127.0.0.1 port 9: Connection refused", 7};
}
// A timeout words its elapsed time, which differs every attempt.
PostResult timedOut(int ms) {
    return {0, "Operation timed out after " + std::to_string(ms) + " milliseconds", 28};
}

struct Reports {
    std::mutex m;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& l) {
            std::lock_guard lock(m);
            lines.push_back(l);
        };
    }
    std::string all() {
        std::lock_guard lock(m);
        std::string s;
        for (auto& l : lines)
            s += l + "\n";
        return s;
    }
    std::size_t containing(const std::string& text) {
        std::lock_guard lock(m);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != l.npos; });
    }
};

PublisherOptions fastOptions(Reports& reports) {
    PublisherOptions o;
    o.where = "webhook http://127.0.0.1:9";
    o.batchMax = 100;
    o.linger = 10s; // batches leave full, or at finish(), unless a test says otherwise
    o.backoffFirst = 1ms;
    o.backoffMax = 8ms;
    o.drain = 5s;
    o.report = reports.sink();
    return o;
}

// The ids of the items in a body, in order, for bodies of item().
std::vector<std::string> idsIn(const std::string& body) {
    std::vector<std::string> ids;
    for (std::size_t at = body.find("\"id\":\""); at != std::string::npos;
         at = body.find("\"id\":\"", at + 1)) {
        const auto start = at + 6;
        ids.push_back(body.substr(start, body.find('"', start) - start));
    }
    return ids;
}

} // namespace

TEST(WebhookUrl, AcceptsHttpAndHttpsAndNamesThePartAtFault) {
    const auto good = parseWebhookUrl("https://erp.example.com:8443/hooks/rfid?site=3");
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_TRUE(good.url.tls);
    EXPECT_EQ(good.url.host, "erp.example.com");
    EXPECT_EQ(good.url.port, 8443);
    // Messages never repeat the path and query, which may carry a receiver's key.
    EXPECT_EQ(endpointText(good.url), "https://erp.example.com:8443");
    const auto plain = parseWebhookUrl("http://[::1]/in");
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.url.port, 80);
    EXPECT_EQ(endpointText(plain.url), "http://[::1]:80");
    EXPECT_TRUE(isLoopback(plain.url));

    const struct {
        const char* url;
        const char* error;
    } bad[] = {
        {"ftp://host/x", "the scheme 'ftp' is not http or https"},
        {"host/hook", "has no scheme"},
        {"http:///hook", "has no host"},
        {"https://host:99999/", "port"},
        {"https://host:0/", "port"},
        {"http://host/a#frag", "fragment"},
        {"https://reader:s3cret@host/", "names a user or password"},
    };
    for (const auto& c : bad) {
        const auto r = parseWebhookUrl(c.url);
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.url << ": " << r.error;
        EXPECT_EQ(r.error.find("s3cret"), std::string::npos) << r.error;
    }
}

TEST(WebhookSettings, TokenFileCaFileAndLimits) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vq-http-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& text, mode_t mode = 0600) {
        const auto p = dir / name;
        std::ofstream(p) << text;
        chmod(p.c_str(), mode);
        return p.string();
    };
    WebhookArgs args;
    args.url = "https://erp.example.com/hook";
    args.tokenFile = write("token", "tok-123_ABC.x\n");
    auto s = webhookSettings(args);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.transport.token, "tok-123_ABC.x");
    EXPECT_EQ(s.publisher.where, "webhook https://erp.example.com:443");
    EXPECT_TRUE(s.warning.empty()) << s.warning;

    // A token readable by others, and one sent in the clear, are said; the token never is.
    args.tokenFile = write("open-token", "tok-123_ABC.x\n", 0644);
    args.url = "http://erp.example.com/hook";
    s = webhookSettings(args);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_NE(s.warning.find("other users"), std::string::npos) << s.warning;
    EXPECT_NE(s.warning.find("in the clear"), std::string::npos) << s.warning;
    EXPECT_EQ(s.warning.find("tok-123"), std::string::npos);
    args.url = "http://127.0.0.1:8080/hook";
    args.tokenFile = write("token", "tok-123_ABC.x\n");
    s = webhookSettings(args);
    EXPECT_TRUE(s.ok && s.warning.empty()) << s.warning;

    const struct {
        std::string token;
        const char* error;
    } badTokens[] = {
        {"\n", "is empty"},
        {"two words\n", "a space"},
        {"tab\there\n", "a space or a character"},
    };
    for (const auto& c : badTokens) {
        args.tokenFile = write("bad", c.token);
        s = webhookSettings(args);
        EXPECT_FALSE(s.ok);
        EXPECT_NE(s.error.find(c.error), std::string::npos) << s.error;
    }
    args.tokenFile = (dir / "absent").string();
    s = webhookSettings(args);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("HTTP token file"), std::string::npos) << s.error;
    args.tokenFile.reset();

    args.caFile = write("ca.pem", "-----BEGIN CERTIFICATE-----\nMII\n-----END CERTIFICATE-----\n");
    s = webhookSettings(args);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("only used with an https:// URL"), std::string::npos) << s.error;
    args.url = "https://erp.example.com/hook";
    s = webhookSettings(args);
    EXPECT_TRUE(s.ok) << s.error;
    args.caFile = write("notca.pem", "hello\n");
    s = webhookSettings(args);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("holds no certificate"), std::string::npos) << s.error;
    std::filesystem::remove_all(dir);
}

TEST(WebhookOutcome, StatusTable) {
    const struct {
        long status;
        Outcome outcome;
    } cases[] = {
        {200, Outcome::Delivered}, {201, Outcome::Delivered}, {204, Outcome::Delivered},
        {400, Outcome::Refused},   {401, Outcome::Refused},   {404, Outcome::Refused},
        {413, Outcome::Refused},   {301, Outcome::Refused},   {500, Outcome::Retry},
        {503, Outcome::Retry},     {408, Outcome::Retry},     {429, Outcome::Retry},
        {0, Outcome::Retry},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf({c.status, {}}), c.outcome) << c.status;
    EXPECT_EQ(statusText(503), "HTTP 503 Service Unavailable");
    EXPECT_EQ(statusText(499), "HTTP 499");
}

TEST(WebhookBackoff, DoublesUpToTheLongestAndStartsAgainAfterASuccess) {
    Backoff b(500ms, 60s);
    std::vector<long long> waits;
    waits.reserve(10);
    for (int i = 0; i < 10; ++i)
        waits.push_back(b.failed().count());
    EXPECT_EQ(waits, (std::vector<long long>{500, 1000, 2000, 4000, 8000, 16000, 32000, 60000,
                                             60000, 60000}));
    b.succeeded();
    EXPECT_EQ(b.failed(), 500ms);
}

TEST(BatchQueue, BatchesInOrderKeepsARetriedBatchInFrontAndBalancesItsCounters) {
    BatchQueue q(5);
    const auto t = BatchQueue::Clock::now();
    for (int i = 1; i <= 6; ++i)
        q.push(item(i), t);
    EXPECT_EQ(q.counters().dropped, 1u); // the newest is the one lost
    auto body = q.takeBatch(2);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "[" + item(1) + "," + item(2) + "]");
    EXPECT_FALSE(q.takeBatch(2)) << "one batch out at a time";
    q.retryLater();
    body = q.takeBatch(3);
    EXPECT_EQ(idsIn(*body), (std::vector<std::string>{"r-1", "r-2", "r-3"}));
    q.refusedBatch();
    body = q.takeBatch(10);
    EXPECT_EQ(idsIn(*body), (std::vector<std::string>{"r-4", "r-5"}));
    q.delivered();
    q.push(item(7), t);
    q.close();
    const Counters c = q.counters();
    EXPECT_EQ(c.produced, 7u);
    EXPECT_EQ(c.delivered, 2u);
    EXPECT_EQ(c.refused, 3u);
    EXPECT_EQ(c.dropped, 1u);
    EXPECT_EQ(c.undelivered, 1u);
    expectBalanced(c);
}

TEST(WebhookPublisher, PostsFullBatchesThenTheRestAtFinish) {
    Reports reports;
    auto* transport = new ScriptedTransport({ok()});
    Publisher p(fastOptions(reports), std::unique_ptr<Transport>(transport));
    for (int i = 0; i < 250; ++i)
        p.publish(item(i));
    const Counters c = p.finish();
    EXPECT_EQ(c.delivered, 250u);
    expectBalanced(c);
    const auto bodies = transport->bodies();
    ASSERT_EQ(bodies.size(), 3u);
    std::vector<std::string> ids;
    for (const auto& b : bodies) {
        const auto in = idsIn(b);
        EXPECT_LE(in.size(), 100u);
        ids.insert(ids.end(), in.begin(), in.end());
    }
    ASSERT_EQ(ids.size(), 250u);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(ids[i], "r-" + std::to_string(i));
    EXPECT_EQ(reports.all(), "");
}

TEST(WebhookPublisher, APartBatchLeavesAfterTheLingerTime) {
    Reports reports;
    auto options = fastOptions(reports);
    options.linger = 20ms;
    auto* transport = new ScriptedTransport({ok()});
    Publisher p(options, std::unique_ptr<Transport>(transport));
    for (int i = 0; i < 3; ++i)
        p.publish(item(i));
    ASSERT_TRUE(transport->waitForPosts(1)) << "the linger time passed without a POST";
    EXPECT_EQ(idsIn(transport->bodies()[0]).size(), 3u);
    EXPECT_EQ(p.finish().delivered, 3u);
    EXPECT_EQ(transport->bodies().size(), 1u);
}

TEST(WebhookPublisher, RetriesThroughAnOutageAndLosesNothing) {
    Reports reports;
    std::deque<PostResult> script(6, noConnection());
    script.push_back(timedOut(30001));
    script.push_back(timedOut(30004));
    script.push_back(status(503));
    script.push_back(ok());
    auto* transport = new ScriptedTransport(script);
    Publisher p(fastOptions(reports), std::unique_ptr<Transport>(transport));
    for (int i = 0; i < 420; ++i)
        p.publish(item(i));
    const Counters c = p.finish();
    EXPECT_EQ(c.delivered, 420u);
    expectBalanced(c);
    // The failed batch is posted again first: order is kept, nothing is skipped.
    const auto bodies = transport->bodies();
    ASSERT_GE(bodies.size(), 10u);
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_EQ(bodies[i], bodies[0]);
    // One report per cause, then one when the server answers again.
    EXPECT_EQ(reports.containing("Connection refused; retrying"), 1u) << reports.all();
    EXPECT_EQ(reports.containing("Operation timed out"), 1u) << reports.all();
    EXPECT_EQ(reports.containing("HTTP 503 Service Unavailable; retrying"), 1u) << reports.all();
    EXPECT_EQ(reports.containing("answers again"), 1u) << reports.all();
}

TEST(WebhookPublisher, ARefusedBatchIsCountedNamedOnceAndNotSentAgain) {
    Reports reports;
    auto* transport = new ScriptedTransport({status(400), ok(), status(400), ok()});
    Publisher p(fastOptions(reports), std::unique_ptr<Transport>(transport));
    for (int i = 0; i < 400; ++i)
        p.publish(item(i));
    const Counters c = p.finish();
    EXPECT_EQ(c.refused, 200u);
    EXPECT_EQ(c.delivered, 200u);
    expectBalanced(c);
    const auto bodies = transport->bodies();
    ASSERT_EQ(bodies.size(), 4u);
    std::set<std::string> distinct(bodies.begin(), bodies.end());
    EXPECT_EQ(distinct.size(), 4u) << "a refused batch was posted again";
    EXPECT_EQ(reports.containing("HTTP 400 Bad Request"), 1u) << reports.all();
    EXPECT_EQ(reports.containing("retrying"), 0u) << reports.all();
}

TEST(WebhookPublisher, AFullQueueDropsTheNewestAndAnEndDuringAnOutageLeavesItUndelivered) {
    Reports reports;
    auto options = fastOptions(reports);
    options.queueCapacity = 50;
    options.batchMax = 10;
    options.drain = 50ms;
    auto* transport = new ScriptedTransport({noConnection()});
    Publisher p(options, std::unique_ptr<Transport>(transport));
    for (int i = 0; i < 80; ++i)
        p.publish(item(i));
    const Counters c = p.finish();
    EXPECT_EQ(c.produced, 80u);
    EXPECT_EQ(c.dropped, 30u);
    EXPECT_EQ(c.delivered, 0u);
    EXPECT_EQ(c.undelivered, 50u);
    expectBalanced(c);
    // Late items are counted, so the totals still add up.
    EXPECT_FALSE(p.publish(item(99)));
    const Counters after = p.finish();
    EXPECT_EQ(after.produced, 81u);
    expectBalanced(after);
}

TEST(WebhookPublisher, PublishNeverWaitsForABatchInFlight) {
    Reports reports;
    auto options = fastOptions(reports);
    options.batchMax = 5;
    auto* transport = new ScriptedTransport({ok()});
    transport->hold();
    Publisher p(options, std::unique_ptr<Transport>(transport));
    for (int i = 0; i < 5; ++i)
        p.publish(item(i));
    // The thread is now stuck in a POST; publishing goes on into the queue.
    for (int i = 5; i < 1000; ++i)
        EXPECT_TRUE(p.publish(item(i)));
    transport->release();
    const Counters c = p.finish();
    EXPECT_EQ(c.delivered, 1000u);
    expectBalanced(c);
}
