// vq-uhf inventory --mqtt end to end: the simulator as the reader, a real broker, a real
// subscriber, and the command line as an operator runs it.
#include "broker_process.h"
#include "cli_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using vq::test::BrokerProcess;
using vq::test::Subscriber;

namespace {

using vq::test::CliRun;

// Runs vq-uhf with extra environment variables (NAME=value) beside the test's own.
CliRun runCli(std::vector<std::string> args, std::vector<std::string> extraEnv = {}) {
    return vq::test::runCli(VQ_CLI_EXECUTABLE, std::move(args), std::move(extraEnv));
}

#define REQUIRE_BROKER()                                                                           \
    if (!vq::test::brokerAvailable())                                                              \
    GTEST_SKIP() << vq::test::kBrokerExecutable << " is missing (Debian package mosquitto)"

std::string brokerUrl(const BrokerProcess& b, const std::string& user = {}) {
    return "mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(b.port());
}

// Settings that cannot work end the command with status 2 before the port opens: COM 99 does
// not exist, so a port opened first would fail differently.
TEST(CliMqtt, SettingsThatCannotWorkAreRefusedBeforeThePortOpens) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--mqtt", "mqtt://reader:s3cret@broker"},
         "--mqtt: broker URL must not contain a password"},
        {{"--mqtt", "tcp://broker"}, "--mqtt: broker URL scheme 'tcp' is not supported"},
        {{"--mqtt", "mqtt://broker:70000"}, "port '70000'"},
        {{"--mqtt-topic", "t/reads"}, "--mqtt-topic goes with --mqtt"},
        {{"--mqtt", "mqtt://broker", "--mqtt-topic", "plant/#"}, "--mqtt-topic: MQTT topic"},
        {{"--mqtt", "mqtt://broker", "--mqtt-cafile", "/etc/hostname"}, "mqtts://"},
        {{"--mqtt", "mqtt://broker", "--mqtt-password-file", "/nonexistent/pw"},
         "MQTT password needs a user name"},
        {{"--mqtt", "mqtt://u@broker", "--mqtt-password-file", "/nonexistent/pw"},
         "cannot read the MQTT password file '/nonexistent/pw'"},
        {{"--mqtt", "mqtt://broker", "--mqtt-queue", "0"}, "--mqtt-queue takes a number"},
        {{"--mqtt", "mqtt://broker", "--mqtt-drain", "-1"}, "--mqtt-drain takes seconds"},
        {{"--mqtt", "mqtt://broker", "--mqtt-drain", "1e9"}, "--mqtt-drain takes seconds"},
        // What no broker can take, refused by its rule instead of failing without a word later.
        {{"--mqtt", "mqtt://broker", "--mqtt-topic", "dock\x01/reads"},
         "--mqtt-topic: MQTT topic 'dock\\x01/reads' contains the control character U+0001"},
        {{"--mqtt", "mqtt://broker", "--mqtt-topic", "dock\xed\xa0\x80"}, "UTF-16 surrogate"},
        {{"--mqtt", "mqtt://broker", "--mqtt-topic", std::string(70000, 't')},
         "70000 bytes long: a topic has at most 65535 bytes"},
        {{"--mqtt", "mqtt://" + std::string(254, 'b')}, "a host name has at most 253"},
        {{"--mqtt", "mqtt://fe80::1%eth0"}, "names the IPv6 zone 'eth0'"},
        {{"--mqtt", "mqtts://broker", "--mqtt-cafile", "/dev/null"},
         "the CA file '/dev/null' is not a regular file"},
        {{"--mqtt", "mqtts://broker", "--mqtt-cafile", "/etc/hostname"}, "holds no certificate"},
        {{"--mqtt", "mqtt://u@broker", "--mqtt-password-file", "/dev/zero"},
         "the MQTT password file '/dev/zero' is not a regular file"},
        {{"--mqtt-ha-discovery", "homeassistant"}, "--mqtt-ha-discovery goes with --mqtt"},
        {{"--mqtt", "mqtt://broker", "--report", "events", "--mqtt-ha-discovery", "ha/#"},
         "--mqtt-ha-discovery: Home Assistant discovery prefix: MQTT topic 'ha/#' contains a "
         "wildcard"},
        {{"--mqtt", "mqtt://broker", "--report", "events", "--mqtt-ha-discovery", "ha/"},
         "has an empty topic level"},
        {{"--mqtt", "mqtt://broker", "--mqtt-ha-discovery", "homeassistant"},
         "--mqtt-ha-discovery needs --report events or interval=S"},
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

// Home Assistant's discovery: the reader's device config stays retained on the broker for a
// Home Assistant that connects later, and the present count follows the tags in and out.
TEST(CliMqtt, HomeAssistantDiscoveryIsRetainedAndThePresentCountFollowsTheTags) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    vq::test::SimProcess sim;
    const std::string com = std::to_string(sim.com());
    const std::string base = "vq-uhf/COM" + com;
    Subscriber live(broker.port(), base + "/present");
    ASSERT_TRUE(live.waitSubscribed(5s));

    const CliRun r = runCli({"inventory", "--port", com, "--follow", "--duration", "2", "--report",
                             "events", "--mqtt", brokerUrl(broker), "--mqtt-ha-discovery", "ha"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The simulator's five tags, none once the run ends and they depart.
    ASSERT_TRUE(
        live.waitFor([](const auto& m) { return m.size() >= 2 && m.back().payload == "0"; }, 5s));
    std::vector<std::string> counts;
    for (const auto& m : live.messages())
        counts.push_back(m.payload);
    // Only the latest count matters: one that changed again before it left is not sent.
    ASSERT_GE(counts.size(), 2u);
    EXPECT_EQ(std::vector(counts.end() - 2, counts.end()), (std::vector<std::string>{"5", "0"}));

    // A subscriber that comes after the run still gets everything Home Assistant needs.
    Subscriber later(broker.port(), "#");
    ASSERT_TRUE(later.waitSubscribed(5s));
    const std::string node = "vq-uhf_COM" + com;
    const std::vector<std::string> configs{"ha/sensor/" + node + "/tags_present/config",
                                           "ha/device_automation/" + node + "/tag_arrived/config",
                                           "ha/device_automation/" + node + "/tag_departed/config"};
    ASSERT_TRUE(later.waitFor([](const auto& m) { return m.size() >= 5; }, 5s));
    std::map<std::string, std::string> retained;
    for (const auto& m : later.messages()) {
        EXPECT_TRUE(m.retained) << m.topic;
        retained[m.topic] = m.payload;
    }
    EXPECT_EQ(retained[base + "/present"], "0");
    EXPECT_EQ(retained[base + "/status"], "offline");
    for (const auto& topic : configs)
        ASSERT_TRUE(retained.contains(topic)) << topic;
    const std::string& sensor = retained[configs[0]];
    for (const std::string& part :
         {"\"state_topic\":\"" + base + "/present\"",
          "\"availability_topic\":\"" + base + "/status\"",
          "\"identifiers\":[\"vq-uhf_" + node + "\"]", "\"name\":\"UHF reader " + base + "\""})
        EXPECT_NE(sensor.find(part), std::string::npos) << part << " in " << sensor;
    for (const std::string& event : {std::string("arrived"), std::string("departed")}) {
        std::string topic = "ha/device_automation/" + node;
        topic += "/tag_" + event + "/config";
        const std::string& trigger = retained[topic];
        const std::string payload = R"("payload":")" + event + "\"";
        EXPECT_NE(trigger.find("\"topic\":\"" + base + "/events\""), std::string::npos) << trigger;
        EXPECT_NE(trigger.find(payload), std::string::npos) << trigger;
    }
}

TEST(CliMqtt, EveryReadIsPublishedAndCounted) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    vq::test::SimProcess sim;
    const std::string com = std::to_string(sim.com());
    Subscriber sub(broker.port(), "vq-uhf/COM" + com + "/#");
    ASSERT_TRUE(sub.waitSubscribed(5s));

    const CliRun r =
        runCli({"inventory", "--port", com, "--rounds", "3", "--csv", "--mqtt", brokerUrl(broker)});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("MQTT: 15 published, 0 dropped, 0 refused, 0 undelivered"),
              std::string::npos)
        << r.err;
    // The messages are the reads of the CSV output, in its order.
    std::vector<std::string> epcs;
    std::istringstream csv(r.out);
    std::string line;
    std::getline(csv, line);          // header
    while (std::getline(csv, line)) { // round,index,epc,time
        const std::size_t epcAt = line.find(',', line.find(',') + 1) + 1;
        epcs.push_back(line.substr(epcAt, line.find(',', epcAt) - epcAt));
    }
    ASSERT_EQ(epcs.size(), 15u);
    const std::string readsTopic = "vq-uhf/COM" + com + "/reads";
    ASSERT_TRUE(sub.waitFor(
        [&](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, 5s));
    std::vector<std::string> published;
    for (const auto& m : sub.messages())
        if (m.topic == readsTopic)
            published.push_back(m.payload);
    ASSERT_EQ(published.size(), epcs.size());
    for (std::size_t i = 0; i < epcs.size(); ++i) {
        EXPECT_NE(published[i].find("\"epc\":\"" + epcs[i] + "\""), std::string::npos)
            << published[i];
        EXPECT_NE(published[i].find("\"com\":" + com), std::string::npos) << published[i];
    }
    EXPECT_EQ(sub.messages().front().payload, "online");
}

// With --report events each event is one message on the events topic, the object of its JSON
// line, and no read is published.
TEST(CliMqtt, EventsArePublishedOnTheEventsTopicOneMessageEach) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    vq::test::SimProcess sim;
    const std::string com = std::to_string(sim.com());
    Subscriber sub(broker.port(), "vq-uhf/COM" + com + "/#");
    ASSERT_TRUE(sub.waitSubscribed(5s));

    const CliRun r = runCli({"inventory", "--port", com, "--rounds", "3", "--report", "events",
                             "--format", "jsonl", "--mqtt", brokerUrl(broker)});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Five tags: each arrives, and departs when the run ends.
    const std::vector<std::string> lines = vq::test::lines(r.out);
    ASSERT_EQ(lines.size(), 10u) << r.out;
    EXPECT_NE(r.err.find("MQTT: 10 published, 0 dropped, 0 refused, 0 undelivered; events: 5 "
                         "arrived, 5 departed (0 evicted), 0 present"),
              std::string::npos)
        << r.err;
    ASSERT_TRUE(sub.waitFor(
        [&](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, 5s));
    std::vector<std::string> published;
    for (const auto& m : sub.messages()) {
        EXPECT_NE(m.topic, "vq-uhf/COM" + com + "/reads");
        if (m.topic == "vq-uhf/COM" + com + "/events")
            published.push_back(m.payload);
    }
    EXPECT_EQ(published, lines);
    EXPECT_EQ(sub.messages().front().topic, "vq-uhf/COM" + com + "/status");
}

TEST(CliMqtt, ThePasswordComesFromTheEnvironmentOrAFileAndIsNeverShown) {
    REQUIRE_BROKER();
    BrokerProcess::Config config;
    config.users = {{"dock4", "right-horse-battery"}};
    BrokerProcess broker(config);
    vq::test::SimProcess sim;
    const std::string com = std::to_string(sim.com());
    const std::vector<std::string> base{"inventory", "--port", com,
                                        "--rounds",  "1",      "--mqtt-drain",
                                        "0.5",       "--mqtt", brokerUrl(broker, "dock4")};

    const CliRun fromEnv = runCli(base, {"VQ_UHF_MQTT_PASSWORD=right-horse-battery"});
    EXPECT_EQ(fromEnv.exitStatus, 0) << fromEnv.err;
    EXPECT_NE(fromEnv.err.find("5 published"), std::string::npos) << fromEnv.err;

    const auto file =
        std::filesystem::temp_directory_path() / ("vq-cli-mqtt-pw-" + std::to_string(::getpid()));
    std::ofstream(file) << "right-horse-battery\n";
    auto withFile = base;
    withFile.insert(withFile.end(), {"--mqtt-password-file", file.string()});
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);
    const CliRun fromFile = runCli(withFile, {"VQ_UHF_MQTT_PASSWORD=wrong-staple"});
    std::filesystem::remove(file);
    EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.err;
    // A file others can read works, and its owner is told so once.
    const std::string warning = "is readable by other users (mode 0604)";
    const auto warned = fromFile.err.find(warning);
    EXPECT_NE(warned, std::string::npos) << fromFile.err;
    EXPECT_EQ(fromFile.err.find(warning, warned + 1), std::string::npos) << fromFile.err;
    EXPECT_EQ(fromFile.err.find("right-horse-battery"), std::string::npos) << fromFile.err;

    const CliRun wrong = runCli(base, {"VQ_UHF_MQTT_PASSWORD=wrong-staple"});
    EXPECT_EQ(wrong.exitStatus, 1) << wrong.err;
    EXPECT_NE(wrong.err.find("refused the connection"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("5 undelivered"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find("wrong-staple"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.out.find("wrong-staple"), std::string::npos);
}

// MQTT 3.1.1 acknowledges a publish the broker denied like one it took; MQTT 5 gives the
// reason. Reads an access list refuses are counted as refused, named once with the reason, and
// fail the run; the retained status, which the list allows, still works.
TEST(CliMqtt, PublishesTheBrokerRefusesAreCountedAsRefused) {
    REQUIRE_BROKER();
    BrokerProcess::Config config;
    config.acl = "topic readwrite vq-uhf/+/status\ntopic read vq-uhf/#\n";
    BrokerProcess broker(config);
    vq::test::SimProcess sim;
    const std::string com = std::to_string(sim.com());

    const CliRun r =
        runCli({"inventory", "--port", com, "--rounds", "3", "--mqtt", brokerUrl(broker)});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("MQTT: 0 published, 0 dropped, 15 refused, 0 undelivered"),
              std::string::npos)
        << r.err;
    const std::string refusal = "the broker refused reads on 'vq-uhf/COM" + com + "/reads'";
    const auto said = r.err.find(refusal);
    ASSERT_NE(said, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(refusal, said + 1), std::string::npos) << "named once:\n" << r.err;
    EXPECT_NE(r.err.find("Not authorized (reason code 0x87)", said), std::string::npos) << r.err;

    Subscriber late(broker.port(), "vq-uhf/COM" + com + "/status");
    ASSERT_TRUE(late.waitFor([](const auto& m) { return !m.empty(); }, 5s));
    EXPECT_EQ(late.messages().front().payload, "offline");
    EXPECT_TRUE(late.messages().front().retained);
}

// A signal is how --follow ends, so its exit status is the run's own: reads the broker never got
// make it 1 (a failed round would not), not the 128 + N of a command cut short.
TEST(CliMqtt, FollowEndedByASignalFailsWhenReadsWereLost) {
    REQUIRE_BROKER();
    BrokerProcess broker;
    const std::string url = brokerUrl(broker);
    broker.stop(); // nothing listens there now
    vq::test::SimProcess sim;
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-mqtt-lost-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(out.string() + ".err");
    const pid_t pid = vq::test::startCli(VQ_CLI_EXECUTABLE,
                                         {"inventory", "--port", std::to_string(sim.com()),
                                          "--follow", "--interval", "20", "--format", "jsonl",
                                          "--mqtt", url, "--mqtt-queue", "1", "--mqtt-drain", "0"},
                                         {.stdinAndStdout = {}, .outPath = out, .errPath = err});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && vq::test::slurp(out).find("\"round\":3,") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = vq::test::slurp(err);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex(R"(MQTT: 0 published, (\d+) dropped, 0 refused, 1 undelivered)")))
        << text;
    EXPECT_GT(std::stoi(m[1].str()), 0) << text;
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

// The service's start script as systemd runs it: settings in the environment, the password as
// a credential (a read-only file without a line end in a read-only directory), ended by SIGTERM.
TEST(CliMqtt, TheServiceStartScriptPublishesWithThePasswordCredential) {
    REQUIRE_BROKER();
    BrokerProcess::Config config;
    config.users = {{"dock4", "right-horse-battery"}};
    BrokerProcess broker(config);
    vq::test::SimProcess sim;
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("vq-cli-mqtt-service-" + std::to_string(::getpid()));
    const fs::path credentials = dir / "credentials";
    fs::create_directories(credentials);
    std::ofstream(credentials / "mqtt-password") << "right-horse-battery";
    fs::permissions(credentials / "mqtt-password", fs::perms::owner_read);
    fs::permissions(credentials, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path out = dir / "out", err = dir / "err";
    const pid_t pid = vq::test::startCli(VQ_PUBLISH_SCRIPT, {VQ_CLI_EXECUTABLE},
                                         {.stdinAndStdout = {}, .outPath = out, .errPath = err},
                                         {"VQ_UHF_MQTT_URL=" + brokerUrl(broker, "dock4"),
                                          "VQ_UHF_PORT=" + std::to_string(sim.com()),
                                          "VQ_UHF_MQTT_ARGS=--format jsonl --interval 20",
                                          "CREDENTIALS_DIRECTORY=" + credentials.string()});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && vq::test::slurp(out).find("\"round\":3,") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string text = vq::test::slurp(err);
    fs::permissions(credentials, fs::perms::owner_all);
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex(R"(MQTT: (\d+) published, 0 dropped, 0 refused, 0 undelivered)")))
        << text;
    EXPECT_GT(std::stoi(m[1].str()), 0) << text;
}

} // namespace
