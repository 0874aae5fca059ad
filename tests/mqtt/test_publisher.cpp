// The publisher against a real Mosquitto broker and a real subscriber.
#include "broker_process.h"
#include "mqtt/broker_url.h"
#include "mqtt/publisher.h"
#include "mqtt/topics.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>

// Runs the MQTT publisher end to end against a broker each test starts itself, or against a port
// where nothing answers properly, and compares three views of one run: the publisher's counters,
// the report lines from its network thread, and what an independent subscriber received. Each read
// carries a running number, so loss, repetition and reordering show up in the numbers that arrive.
// Tests that check delivery subscribe before they publish, and call finish() before judging the
// final totals. The collector of the reports is declared ahead of the publisher that writes to it,
// so it is destroyed after it.
extern char** environ;

using namespace std::chrono_literals;
using namespace vq::mqtt;
using vq::test::BrokerProcess;
using vq::test::ReceivedMessage;
using vq::test::Subscriber;

namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body, ahead of the first BrokerProcess; inside a helper it would only leave the helper.
#define REQUIRE_BROKER()                                                                           \
    if (!vq::test::brokerAvailable())                                                              \
    GTEST_SKIP() << vq::test::kBrokerExecutable                                                    \
                 << " is missing (Debian package mosquitto); the publisher needs a real broker "   \
                    "to be tested"

// The reports of one publisher, collected from its network thread.
class Reports {
public:
    // The returned function keeps a pointer to this object and is called from the network thread,
    // so the object must outlive the publisher and must not move.
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Searches for a part of any line reported so far, old ones included. The lines are looked at
    // before the clock, so a timeout of 0ms still makes one full check, which suits calls made
    // after finish().
    bool waitFor(const std::string& part, std::chrono::milliseconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            // Walks over a copy, so the mutex is free during the search and the network thread can
            // go on reporting.
            for (const auto& l : lines())
                if (l.find(part) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    std::string all() const {
        std::string s;
        for (const auto& l : lines())
            s += l + "\n";
        return s;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Sets just the broker, the topic and the report sink; a test changes drain time, queue size or
// login on the result before it constructs the publisher.
PublisherOptions optionsFor(std::uint16_t port, const std::string& topic, Reports& reports) {
    PublisherOptions o;
    o.broker = parseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(port)).url;
    o.readsTopic = topic;
    o.report = reports.sink();
    return o;
}

std::string read(int n) {
    return "{\"n\":" + std::to_string(n) + "}";
}

// Undoes read(): the prefix {"n": is 5 characters long, so {"n":17} leaves 17}, and stoi stops at
// the brace. A payload without a number there makes stoi throw.
int numberOf(const std::string& payload) {
    return std::stoi(payload.substr(5));
}

// Keeps arrival order and repeats. The topic filter also protects numberOf(), which would throw on
// a status payload such as "online".
std::vector<int> readsOn(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
    std::vector<int> n;
    for (const auto& m : messages)
        if (m.topic == topic)
            n.push_back(numberOf(m.payload));
    return n;
}

// Repeats allowed by QoS 1 must not count as extra reads: 0, 1, 1, 2 gives 3.
std::size_t distinct(const std::vector<int>& n) {
    return std::set<int>(n.begin(), n.end()).size();
}

// QoS 1 may repeat a message after a reconnection, but a message seen for the first time is
// always newer than every message seen before it.
void expectFirstSightingsInOrder(const std::vector<int>& received) {
    std::set<int> seen;
    int newest = -1;
    for (int n : received) {
        // A number seen before is skipped, so 0, 1, 2, 1, 2, 3 passes, while 0, 2, 1 fails at 1.
        // Gaps pass as well (0, 2, 3), which is why the tests check the number of distinct reads
        // separately. The ASSERT leaves only this helper; the calling test goes on.
        if (seen.insert(n).second) {
            ASSERT_GT(n, newest) << "message " << n << " arrived after " << newest;
            newest = n;
        }
    }
}

bool waitConnected(const Publisher& p, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!p.connected()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Every read handed to the publisher must end in exactly one of the three outcomes, for example 80
// produced = 50 delivered + 30 dropped + 0 undelivered.
void expectTotalsAddUp(const Counters& c) {
    EXPECT_EQ(c.produced, c.delivered + c.dropped + c.undelivered)
        << "produced " << c.produced << " delivered " << c.delivered << " dropped " << c.dropped
        << " undelivered " << c.undelivered;
}

TEST(Publisher, EveryReadArrivesInOrder) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    const std::string topic = defaultReadsTopic(4);
    Subscriber sub(broker.port(), topic);
    // Without this wait the first reads could reach the broker before the subscription exists, and
    // this subscriber would never get them.
    ASSERT_TRUE(sub.waitSubscribed(5s));
    Reports reports;
    Publisher publisher(optionsFor(broker.port(), topic, reports));
    constexpr int kReads = 5000;
    for (int i = 0; i < kReads; ++i)
        ASSERT_TRUE(publisher.publish(read(i)));
    // Delivered means acknowledged by the broker. The subscriber may still be receiving at this
    // point, hence the separate wait below.
    const Counters c = publisher.finish();
    EXPECT_EQ(c.produced, static_cast<std::uint64_t>(kReads));
    EXPECT_EQ(c.delivered, static_cast<std::uint64_t>(kReads));
    EXPECT_EQ(c.dropped + c.undelivered, 0u);
    ASSERT_TRUE(sub.waitFor(
        [&](const auto& m) { return distinct(readsOn(m, topic)) == std::size_t{kReads}; }, 10s))
        << distinct(readsOn(sub.messages(), topic)) << " distinct reads seen";
    const auto received = readsOn(sub.messages(), topic);
    expectFirstSightingsInOrder(received);
    // With 5000 distinct numbers, a minimum of 0 and a maximum of 4999 leave no room for a missing
    // or foreign read.
    EXPECT_EQ(*std::min_element(received.begin(), received.end()), 0);
    EXPECT_EQ(*std::max_element(received.begin(), received.end()), kReads - 1);
    EXPECT_TRUE(reports.lines().empty()) << reports.all();
}

TEST(Publisher, RetainedStatusIsOnlineWhileConnectedAndOfflineAfterACleanEnd) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    // No status topic is configured anywhere; it follows from the reads topic, as "dock/reads"
    // goes with "dock/status" further down.
    const std::string status = "vq-uhf/COM2/status";
    Reports reports;
    Publisher publisher(optionsFor(broker.port(), defaultReadsTopic(2), reports));
    ASSERT_TRUE(waitConnected(publisher, 5s));
    {
        // A subscriber that comes later still learns the state: the status is retained.
        Subscriber late(broker.port(), status);
        ASSERT_TRUE(late.waitFor(
            [](const auto& m) { return !m.empty() && m.back().payload == "online"; }, 5s));
        // A broker sets the retain flag on a stored message it hands to a new subscription, so the
        // flag tells stored state from a message that happened to pass by.
        EXPECT_TRUE(late.messages().front().retained);
    }
    // This subscriber may first get the stored "online", so the check after finish() looks at the
    // last message, not the first.
    Subscriber watcher(broker.port(), status);
    ASSERT_TRUE(watcher.waitSubscribed(5s));
    publisher.finish();
    EXPECT_TRUE(watcher.waitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, 5s));
    Subscriber after(broker.port(), status);
    ASSERT_TRUE(after.waitFor([](const auto& m) { return !m.empty(); }, 5s));
    EXPECT_EQ(after.messages().back().payload, "offline");
    EXPECT_TRUE(after.messages().back().retained);
}

// A retained topic holds a state: only its latest value leaves, and a broker that forgot it
// (restarted without persistence) has it again from the next connection.
TEST(Publisher, RetainedTopicsSendTheirLatestValueOnEveryConnection) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    // Starting and stopping the broker first yields a port that refuses connections now and will
    // be served by the same broker later.
    broker.stop();
    Reports reports;
    Publisher publisher(optionsFor(broker.port(), "dock/reads", reports));
    publisher.retain("dock/present", "1");
    publisher.retain("dock/present", "2");
    publisher.retain("ha/sensor/dock/config", "{}");
    ASSERT_TRUE(reports.waitFor("Connection refused", 5s)) << reports.all();
    broker.start();
    ASSERT_TRUE(waitConnected(publisher, 10s));
    // What a subscriber that comes now gets at once: retained messages only. The publisher
    // reports the connection before the retained topics leave, so a few subscribers may come
    // too early.
    const auto retainedState = [&] {
        std::map<std::string, std::string> state;
        // Each attempt starts from an empty map, so the result is what one subscriber saw, never a
        // mix of several. It ends early once all three topics are there; otherwise, after 20
        // attempts of up to 500 ms, the last incomplete state is returned and the comparison shows
        // what is absent.
        for (int attempt = 0; attempt < 20 && state.size() < 3; ++attempt) {
            state.clear();
            // The wildcard "#" does not match topics that begin with "$", so the broker's own $SYS
            // topics stay out of the map.
            Subscriber late(broker.port(), "#");
            late.waitFor([](const auto& m) { return m.size() >= 3; }, 500ms);
            for (const auto& m : late.messages())
                if (m.retained)
                    state[m.topic] = m.payload;
        }
        return state;
    };
    const std::map<std::string, std::string> expected{
        {"dock/present", "2"}, {"ha/sensor/dock/config", "{}"}, {"dock/status", "online"}};
    EXPECT_EQ(retainedState(), expected);

    // The restarted broker has forgotten its retained messages, so whatever is found afterwards
    // was sent again by the publisher.
    broker.stop();
    broker.start();
    ASSERT_TRUE(reports.waitFor("connected again", 15s)) << reports.all();
    EXPECT_EQ(retainedState(), expected);
    // No message of the queue: the counters count the reads alone.
    EXPECT_EQ(publisher.finish().produced, 0u);
}

TEST(Publisher, TheWillSaysOfflineWhenThePublisherDies) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    const std::string topic = "plant/dock-4";
    Subscriber watcher(broker.port(), topic + "/status");
    ASSERT_TRUE(watcher.waitSubscribed(5s));
    const std::string port = std::to_string(broker.port());
    // The array points into port and topic, which must stay alive until the spawn, and it has to
    // end with a null pointer. posix_spawn returns the error number itself, so 0 means success.
    const char* argv[] = {VQ_PUBLISH_UNTIL_KILLED, port.c_str(), topic.c_str(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // The result is kept and asserted only after the child is killed and reaped; an ASSERT here
    // would return at once and leave the child running.
    const bool online = watcher.waitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "online"; }, 5s);
    // SIGKILL cannot be caught, so the child has no chance to say goodbye. The "offline" below can
    // only be its will, published by the broker when the connection breaks.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(online);
    EXPECT_TRUE(watcher.waitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, 5s));
}

TEST(Publisher, ABrokerRestartedMidRunLosesNothingUncounted) {
    REQUIRE_BROKER();
    BrokerProcess::Config config;
    config.persistence = true; // the persistent subscriber's queue survives the restart
    BrokerProcess broker(config);
    const std::string topic = defaultReadsTopic(1);
    // The fixed client id gives this subscriber a persistent session, for which the broker keeps
    // QoS 1 messages while the subscriber is away.
    Subscriber sub(broker.port(), topic, "vq-test-persistent-subscriber");
    ASSERT_TRUE(sub.waitSubscribed(5s));

    Reports reports;
    auto options = optionsFor(broker.port(), topic, reports);
    options.drain = 20s;
    Publisher publisher(options);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        for (int i = 0; !stop; ++i) {
            publisher.publish(read(i));
            std::this_thread::sleep_for(1ms);
        }
    });
    // About 800 ms of normal running, 1500 ms of outage and 1500 ms of recovery. With a pause of 1
    // ms per read, up to roughly 1500 reads pile up during the outage, and the default queue has
    // to hold them for dropped to stay 0.
    std::this_thread::sleep_for(800ms);
    broker.stop();
    std::this_thread::sleep_for(1500ms);
    broker.start();
    std::this_thread::sleep_for(1500ms);
    // The reader must be finished before finish() is called, since a publish after the end is
    // refused and would spoil the totals.
    stop = true;
    reader.join();
    const Counters c = publisher.finish();

    expectTotalsAddUp(c);
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_EQ(c.undelivered, 0u);
    EXPECT_EQ(c.delivered, c.produced);
    ASSERT_TRUE(
        sub.waitFor([&](const auto& m) { return distinct(readsOn(m, topic)) >= c.delivered; }, 15s))
        << distinct(readsOn(sub.messages(), topic)) << " of " << c.delivered
        << " delivered reads seen";
    const auto received = readsOn(sub.messages(), topic);
    expectFirstSightingsInOrder(received);
    // The reader numbers its reads from 0 without gaps, so the last one is produced - 1; seeing it
    // shows that the end of the run arrived too.
    EXPECT_EQ(*std::max_element(received.begin(), received.end()),
              static_cast<int>(c.produced) - 1);
    EXPECT_TRUE(reports.waitFor(endpointText(options.broker), 0ms)) << reports.all();
    EXPECT_TRUE(reports.waitFor("connected again", 0ms)) << reports.all();
}

TEST(Publisher, ReadsWaitInTheBoundedQueueWhileTheBrokerIsDown) {
    REQUIRE_BROKER();
    BrokerProcess::Config config;
    config.persistence = true;
    BrokerProcess broker(config);
    const std::string topic = defaultReadsTopic(7);
    Subscriber sub(broker.port(), topic, "vq-test-queue-subscriber");
    ASSERT_TRUE(sub.waitSubscribed(5s));
    broker.stop();

    Reports reports;
    auto options = optionsFor(broker.port(), topic, reports);
    options.queueCapacity = 50;
    options.drain = 15s;
    Publisher publisher(options);
    int accepted = 0;
    // With the broker down no place becomes free, so reads 0 to 49 fill the queue and 50 to 79 are
    // turned away: 50 accepted, 30 dropped. The newest are dropped, which is why 49 is the highest
    // number received below.
    for (int i = 0; i < 80; ++i)
        accepted += publisher.publish(read(i));
    EXPECT_EQ(accepted, 50);
    ASSERT_TRUE(reports.waitFor("Connection refused", 5s)) << reports.all();
    EXPECT_EQ(publisher.counters().dropped, 30u);

    broker.start();
    // Called right after the broker starts: reconnecting and sending all 50 waiting reads must fit
    // into the 15 s drain time.
    const Counters c = publisher.finish();
    EXPECT_EQ(c.produced, 80u);
    EXPECT_EQ(c.dropped, 30u);
    EXPECT_EQ(c.delivered, 50u);
    EXPECT_EQ(c.undelivered, 0u);
    ASSERT_TRUE(sub.waitFor([&](const auto& m) { return distinct(readsOn(m, topic)) == 50; }, 10s));
    const auto received = readsOn(sub.messages(), topic);
    expectFirstSightingsInOrder(received);
    EXPECT_EQ(*std::max_element(received.begin(), received.end()), 49);
}

TEST(Publisher, WhatTheDrainTimeCannotSendIsCountedUndelivered) {
    Reports reports;
    // Nothing listens on this port, so the test needs no broker and is not skipped without one.
    auto options = optionsFor(vq::test::freeLocalPort(), "t/reads", reports);
    options.drain = 300ms;
    Publisher publisher(options);
    for (int i = 0; i < 10; ++i)
        publisher.publish(read(i));
    const Counters c = publisher.finish();
    EXPECT_EQ(c.produced, 10u);
    EXPECT_EQ(c.delivered, 0u);
    EXPECT_EQ(c.undelivered, 10u);
    EXPECT_FALSE(publisher.publish(read(10))); // after the end: refused and counted
    expectTotalsAddUp(publisher.counters());
}

TEST(Publisher, ARefusedLoginIsReportedWithoutThePassword) {
    REQUIRE_BROKER();
    BrokerProcess::Config config;
    config.users = {{"reader", "right-horse-battery"}};
    BrokerProcess broker(config);
    const std::string topic = "vq-uhf/COM5/reads";

    struct Case {
        const char* user;
        std::optional<std::string> password;
        const char* expected;
    };
    const Case refused[] = {
        {"reader", "wrong-staple-99", "refused the connection"},
        {"", std::nullopt, "refused the connection"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.user);
        Reports reports;
        auto options = optionsFor(broker.port(), topic, reports);
        options.broker.user = c.user;
        options.password = c.password;
        // With no drain time finish() gives up at once, so the single read counts as undelivered.
        // The wait for the report above it gives the login time to be tried.
        options.drain = 0ms;
        Publisher publisher(options);
        publisher.publish(read(0));
        EXPECT_TRUE(reports.waitFor(c.expected, 5s)) << reports.all();
        EXPECT_EQ(publisher.finish().undelivered, 1u);
        // Searches for only the first part of the password, so a shortened form in a report would
        // be found as well.
        EXPECT_EQ(reports.all().find("wrong-staple"), std::string::npos) << reports.all();
    }

    // The counterpart to the refusals: the same broker and topic accept the right login, so it was
    // the credentials that made the difference.
    Subscriber sub(broker.port(), topic, {}, "reader", "right-horse-battery");
    ASSERT_TRUE(sub.waitSubscribed(5s));
    Reports reports;
    auto options = optionsFor(broker.port(), topic, reports);
    options.broker.user = "reader";
    options.password = "right-horse-battery";
    Publisher publisher(options);
    publisher.publish(read(0));
    EXPECT_EQ(publisher.finish().delivered, 1u);
    EXPECT_TRUE(sub.waitFor([&](const auto& m) { return readsOn(m, topic).size() == 1; }, 5s));
    EXPECT_TRUE(reports.lines().empty()) << reports.all();
}

// A peer that takes the connection and never answers (a wrong service on the port, a broker
// that hangs): the attempt ends after the connect timeout and is tried again.
TEST(Publisher, ABrokerThatNeverAnswersIsReportedAndRetried) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes connections to a listening socket without accept(), so the publisher
    // connects and then waits for an MQTT answer that never comes. The port was left at 0 for the
    // system to choose and is read back with getsockname().
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

    Reports reports;
    auto options = optionsFor(ntohs(addr.sin_port), "t/reads", reports);
    // This value appears in the report text expected below; change both together.
    options.connectTimeout = 300ms;
    options.backoffFirst = 50ms;
    options.drain = 0ms;
    Publisher publisher(options);
    publisher.publish(read(0));
    EXPECT_TRUE(reports.waitFor("no answer within 300 ms; retrying", 5s)) << reports.all();
    EXPECT_EQ(publisher.finish().undelivered, 1u);
    // The listener stays open until the publisher has finished; closed earlier, new attempts would
    // be refused instead of left unanswered.
    close(listener);
}

TEST(Publisher, AnUnknownHostIsNamedInTheReport) {
    Reports reports;
    PublisherOptions options;
    // Names under .invalid are reserved and never resolve, so the lookup fails on any network
    // without a broker.
    options.broker = parseBrokerUrl("mqtt://no-such-broker.invalid").url;
    options.readsTopic = "t/reads";
    options.report = reports.sink();
    options.drain = 0ms;
    Publisher publisher(options);
    EXPECT_TRUE(
        reports.waitFor("MQTT broker host 'no-such-broker.invalid' cannot be resolved", 10s))
        << reports.all();
}

// A broker with a self-signed certificate for 127.0.0.1: trusted when given as the CA file,
// a TLS failure with the reason when checked against the system's certificate store.
TEST(Publisher, TlsTrustsTheGivenCaAndReportsAVerificationFailure) {
    REQUIRE_BROKER();
    if (access("/usr/bin/openssl", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/openssl is missing; it makes the test certificate";
    const std::string dir = vq::test::makeTempDir();
    const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    // The address is given as subjectAltName because the client connects to an IP and checks the
    // certificate against it; -nodes leaves the key unencrypted, so the broker can load it without
    // a passphrase.
    const std::string cmd = "/usr/bin/openssl req -x509 -newkey ec -pkeyopt "
                            "ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                            key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    BrokerProcess::Config config;
    // A self-signed certificate is its own issuer, so one file serves as both CA and server
    // certificate.
    config.caFile = cert;
    config.certFile = cert;
    config.keyFile = key;
    BrokerProcess broker(config);
    const std::string topic = "secure/reads";

    {
        Reports reports;
        auto options = optionsFor(broker.port(), topic, reports);
        options.broker.tls = true;
        options.caFile = cert;
        ASSERT_FALSE(optionsError(options));
        Publisher publisher(options);
        publisher.publish(read(0));
        EXPECT_EQ(publisher.finish().delivered, 1u) << reports.all();
    }
    {
        Reports reports;
        auto options = optionsFor(broker.port(), topic, reports);
        // caFile stays unset here, so the check falls back to the system's store, which does not
        // know this certificate, and the read can never be sent.
        options.broker.tls = true;
        options.drain = 0ms;
        Publisher publisher(options);
        publisher.publish(read(0));
        EXPECT_TRUE(reports.waitFor("certificate verify failed", 5s)) << reports.all();
        EXPECT_EQ(publisher.finish().undelivered, 1u);
    }
    vq::test::removeTree(dir);
}

} // namespace
