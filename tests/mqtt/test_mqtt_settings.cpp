// The publisher's settings as an operator writes them: broker URL, topics, password source.
#include "base/secret_file.h"
#include "mqtt/broker_url.h"
#include "mqtt/password.h"
#include "mqtt/publisher.h"
#include "mqtt/publisher_settings.h"
#include "mqtt/topics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vq::mqtt;

namespace {

struct GoodUrl {
    const char* text;
    bool tls;
    const char* user;
    const char* host;
    int port;
};

TEST(BrokerUrl, AcceptsTheForms) {
    const GoodUrl cases[] = {
        {"mqtt://broker", false, "", "broker", 1883},
        {"mqtts://broker", true, "", "broker", 8883},
        {"mqtt://alice@broker.example.com:1884", false, "alice", "broker.example.com", 1884},
        {"mqtts://reader-7@10.0.0.5:65535", true, "reader-7", "10.0.0.5", 65535},
        {"MQTT://Broker:1", false, "", "Broker", 1},
        {"mqtt://[::1]:1999", false, "", "::1", 1999},
        {"mqtts://[fe80::1]", true, "", "fe80::1", 8883},
        {"mqtt://broker/", false, "", "broker", 1883},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = parseBrokerUrl(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.url.tls, c.tls);
        EXPECT_EQ(r.url.user, c.user);
        EXPECT_EQ(r.url.host, c.host);
        EXPECT_EQ(r.url.port, c.port);
    }
}

TEST(BrokerUrl, RefusesWithAMessageNamingTheFault) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://broker", "scheme 'http' is not supported"},
        {"tcp://broker:1883", "scheme 'tcp' is not supported"},
        {"broker:1883", "no scheme"},
        {"", "no scheme"},
        {"mqtt://", "empty host"},
        {"mqtt://:1883", "empty host"},
        {"mqtt://alice@", "empty host"},
        {"mqtt://@broker", "empty user name"},
        {"mqtt://broker:0", "port '0' is not a number from 1 to 65535"},
        {"mqtt://broker:65536", "port '65536'"},
        {"mqtt://broker:123456", "port '123456'"},
        {"mqtt://broker:abc", "port 'abc'"},
        {"mqtt://broker:", "port ''"},
        {"mqtt://broker:-1", "port '-1'"},
        {"mqtt://broker/vq-uhf/COM1/reads", "path"},
        {"mqtt://broker?x=1", "query"},
        {"mqtt://bro ker", "characters a host name cannot have"},
        {"mqtt://[::1", "closing ']'"},
        {"mqtt://[::1]x", "after ']'"},
        {"mqtt://[]:1883", "invalid IPv6"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto r = parseBrokerUrl(text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
    }
}

// Refusals that would otherwise come only at the first connection, each naming its fault;
// nothing a URL holds reaches the message raw.
TEST(BrokerUrl, HostsThatCanNeverConnectAreRefusedUpFront) {
    const std::string longest(253, 'a');
    EXPECT_TRUE(parseBrokerUrl("mqtt://" + longest).ok);
    const std::pair<std::string, const char*> cases[] = {
        {"mqtt://" + longest + "a", "host is 254 characters long; a host name has at most 253"},
        {"mqtt://[fe80::1%eth0]:1883", "IPv6 zone 'eth0'"},
        {"mqtt://[fe80::1%25eth0]", "IPv6 zone 'eth0'"},
        {"mqtt://fe80::1%eth0", "IPv6 zone 'eth0'"},
        {"mqtt://2001:db8::5", "an IPv6 address goes in brackets"},
        {"mqtt://bro\x1b[2Jker", "host 'bro\\e[2Jker' contains characters"},
        {"mqtt://broker:1\n2", "port '1\\n2'"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto r = parseBrokerUrl(text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find_first_of("\x1b\n"), std::string::npos) << r.error;
    }
}

TEST(BrokerUrl, APasswordIsRefusedAndNeverRepeated) {
    for (const char* text : {"mqtt://alice:s3cr3t-pw@broker", "mqtts://:s3cr3t-pw@broker:8883",
                             "mqtt://alice:s3cr3t-pw@"}) {
        SCOPED_TRACE(text);
        const auto r = parseBrokerUrl(text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("must not contain a password"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("VQ_UHF_MQTT_PASSWORD"), std::string::npos);
        EXPECT_EQ(r.error.find("s3cr3t"), std::string::npos) << r.error;
    }
}

TEST(BrokerUrl, EndpointTextBracketsIPv6) {
    EXPECT_EQ(endpointText(parseBrokerUrl("mqtt://[::1]:1999").url), "[::1]:1999");
    EXPECT_EQ(endpointText(parseBrokerUrl("mqtts://u@host").url), "host:8883");
}

TEST(Topics, DefaultsAndStatusAndEventsBesideTheReads) {
    EXPECT_EQ(defaultReadsTopic(3), "vq-uhf/COM3/reads");
    struct Case {
        const char *reads, *status, *events;
    };
    const Case cases[] = {
        {"vq-uhf/COM3/reads", "vq-uhf/COM3/status", "vq-uhf/COM3/events"},
        {"plant/dock-4/reads", "plant/dock-4/status", "plant/dock-4/events"},
        {"reads", "status", "events"},
        {"plant/dock-4", "plant/dock-4/status", "plant/dock-4/events"},
        {"plant/myreads", "plant/myreads/status", "plant/myreads/events"},
        {"/reads", "/status", "/events"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusTopicFor(c.reads), c.status) << c.reads;
        EXPECT_EQ(eventsTopicFor(c.reads), c.events) << c.reads;
    }
}

// A topic no broker takes is refused with the rule it breaks: otherwise every publish to it
// fails in the client library and nothing is ever sent.
TEST(Topics, WhatNoBrokerTakesIsRefusedByItsRule) {
    const std::string longest(kMaxTopicBytes - 7, 't'); // with "/status" beside it: 65535
    const std::pair<std::string, const char*> refused[] = {
        {"", "is empty"},
        {"plant/+/reads", "wildcard"},
        {"plant/#", "wildcard"},
        {std::string("a\0b", 3), "control character U+0000 at byte 1"},
        {"dock\t4/reads", "control character U+0009 at byte 4"},
        {"dock\x1b[2J/reads", "control character U+001B"},
        {"dock\xc2\x85/reads", "control character U+0085"}, // C1 NEL
        {"dock\xff/reads", "is not UTF-8 at byte 4"},
        {"dock\xc3/reads", "is not UTF-8 at byte 4"},
        {"dock\xed\xa0\x80/reads", "UTF-16 surrogate (U+D800) at byte 4"},
        {"dock\xef\xbf\xbe", "non-character U+FFFE"},
        {longest + "t", "65529 bytes long: a topic has at most 65535 bytes"},
        {std::string(kMaxTopicBytes + 1, 't'), "65536 bytes long"},
    };
    for (const auto& [topic, rule] : refused) {
        SCOPED_TRACE(rule);
        const auto e = topicError(topic);
        ASSERT_TRUE(e);
        EXPECT_NE(e->find(rule), std::string::npos) << *e;
        EXPECT_LT(e->size(), 300u) << "a long topic is cut in the message";
        EXPECT_EQ(e->find('\x1b'), std::string::npos) << *e;
    }
    for (const std::string& topic : {std::string("plant/dock-4/reads"),
                                     std::string("werk/halle-s\xc3\xbc"
                                                 "d/reads"),
                                     std::string("/reads"), longest, longest + "/reads"}) {
        EXPECT_FALSE(topicError(topic)) << *topicError(topic);
    }
}

class PasswordFile : public ::testing::Test {
protected:
    // One file per process: ctest runs these cases side by side.
    std::string path = ::testing::TempDir() + "vq-mqtt-password-test-" + std::to_string(::getpid());
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(PasswordFile, FirstLineWithoutItsLineEnd) {
    for (const char* text : {"pw 1", "pw 1\n", "pw 1\r\n", "pw 1\nsecond line\n"}) {
        write(text);
        const auto r = resolvePassword(path, nullptr);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.password, "pw 1");
    }
}

TEST_F(PasswordFile, TheFileWinsOverTheEnvironment) {
    write("from-file\n");
    EXPECT_EQ(resolvePassword(path, "from-env").password, "from-file");
}

TEST_F(PasswordFile, MissingOrEmptyFileIsAnError) {
    auto r = resolvePassword(path, "from-env");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path), std::string::npos);
    write("\n");
    r = resolvePassword(path, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("empty"), std::string::npos);
}

// A password file is a small regular file of text: a device, a FIFO, a folder, a big file or
// one holding a NUL byte (a binary file, /proc/self/environ) is refused before anything is read
// from it without end or taken from it as a password.
TEST_F(PasswordFile, OnlyASmallRegularFileIsRead) {
    const std::string fifo = path + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string nul = path + ".nul";
    std::ofstream(nul) << std::string("pppp\0pppp\n", 10);
    const std::pair<std::string, const char*> refused[] = {
        {"/dev/zero", "'/dev/zero' is not a regular file"},
        {fifo, "is not a regular file"},
        {"/tmp", "is not a regular file"},
        {nul, "holds a NUL byte: it is no text file of one line"},
        {"/proc/self/environ", "'/proc/self/environ' holds a NUL byte"},
        {path, "holds more than 4096 bytes"},
    };
    write(std::string(vq::base::kMaxSecretFileBytes + 1, 'p'));
    for (const auto& [file, expected] : refused) {
        SCOPED_TRACE(file);
        const auto r = resolvePassword(file, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find("pppp"), std::string::npos) << "the content is never shown";
    }
    std::remove(fifo.c_str());
    std::remove(nul.c_str());
    write(std::string(vq::base::kMaxSecretFileBytes - 1, 'p') + "\n");
    EXPECT_TRUE(resolvePassword(path, nullptr).ok);
}

// The file is read, but its owner is told once when other users can read it too.
TEST_F(PasswordFile, AFileOthersCanReadIsUsedWithAWarning) {
    write("s3cret\n");
    for (const auto& [mode, warned] : {std::pair{0600, false}, {0640, true}, {0644, true}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
        const auto r = resolvePassword(path, nullptr);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.password, "s3cret");
        EXPECT_EQ(!r.warning.empty(), warned) << r.warning;
        EXPECT_EQ(r.warning.find("s3cret"), std::string::npos);
        if (warned) {
            EXPECT_NE(r.warning.find("is readable by other users"), std::string::npos);
        }
    }
}

TEST(Password, FromTheEnvironmentWhenNoFile) {
    EXPECT_EQ(resolvePassword(std::nullopt, "from-env").password, "from-env");
    EXPECT_FALSE(resolvePassword(std::nullopt, nullptr).password);
    EXPECT_FALSE(resolvePassword(std::nullopt, "").password);
}

TEST(PublisherOptions, InconsistentSettingsAreRefusedUpFront) {
    PublisherOptions o;
    o.broker = parseBrokerUrl("mqtt://broker").url;
    o.readsTopic = "vq-uhf/COM1/reads";
    EXPECT_FALSE(optionsError(o));

    auto withCa = o;
    withCa.caFile = "/etc/hostname";
    EXPECT_NE(optionsError(withCa).value_or("").find("mqtts://"), std::string::npos);

    auto tlsMissingCa = o;
    tlsMissingCa.broker.tls = true;
    tlsMissingCa.caFile = "/nonexistent/ca.pem";
    EXPECT_NE(optionsError(tlsMissingCa).value_or("").find("/nonexistent/ca.pem"),
              std::string::npos);

    auto passwordNoUser = o;
    passwordNoUser.password = "pw";
    EXPECT_NE(optionsError(passwordNoUser).value_or("").find("user name"), std::string::npos);

    // The CA file must give TLS a certificate to trust: checked before the first connection.
    const std::string ca = ::testing::TempDir() + "vq-mqtt-ca-test-" + std::to_string(::getpid());
    const std::pair<std::string, const char*> caFiles[] = {
        {"", "is empty"},
        {"just text\n", "holds no certificate"},
        {"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", nullptr},
    };
    auto tls = o;
    tls.broker.tls = true;
    tls.caFile = ca;
    for (const auto& [content, error] : caFiles) {
        std::ofstream(ca, std::ios::binary) << content;
        const auto e = optionsError(tls);
        if (error) {
            EXPECT_NE(e.value_or("").find(error), std::string::npos) << e.value_or("accepted");
        } else {
            EXPECT_FALSE(e) << *e;
        }
    }
    std::remove(ca.c_str());
    tls.caFile = "/tmp";
    EXPECT_NE(optionsError(tls).value_or("").find("not a regular file"), std::string::npos);

    auto badTopic = o;
    badTopic.readsTopic = "a/#";
    EXPECT_TRUE(optionsError(badTopic));

    auto noQueue = o;
    noQueue.queueCapacity = 0;
    EXPECT_TRUE(optionsError(noQueue));
}

TEST_F(PasswordFile, CommandLineSettingsTakeThePasswordOnlyForALogin) {
    write("file-pw\n");
    struct Case {
        const char* url;
        bool withFile;
        const char* env;
        std::optional<std::string> password; // when accepted
        const char* error;                   // part of the message when refused
    };
    const Case cases[] = {
        {"mqtt://reader@broker", true, "env-pw", "file-pw", nullptr},
        {"mqtt://reader@broker", false, "env-pw", "env-pw", nullptr},
        {"mqtt://reader@broker", false, nullptr, std::nullopt, nullptr},
        {"mqtt://broker", false, "env-pw", std::nullopt, nullptr},
        {"mqtt://broker", true, nullptr, std::nullopt, "needs a user name"},
        {"mqtt://reader:pw@broker", false, nullptr, std::nullopt, "must not contain a password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        PublisherArgs args;
        args.url = c.url;
        if (c.withFile)
            args.passwordFile = path;
        const auto s = publisherSettings(args, c.env);
        if (c.error) {
            EXPECT_FALSE(s.ok);
            EXPECT_NE(s.error.find(c.error), std::string::npos) << s.error;
        } else {
            ASSERT_TRUE(s.ok) << s.error;
            EXPECT_EQ(s.options.password, c.password);
        }
    }
}

TEST(PublisherSettings, TopicQueueDrainAndCaFile) {
    PublisherArgs args;
    args.url = "mqtts://broker:9883";
    args.queue = 7;
    args.drain = std::chrono::milliseconds(2500);
    auto s = publisherSettings(args, nullptr);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.options.readsTopic, ""); // the port's default, once it is open
    EXPECT_EQ(s.options.queueCapacity, 7u);
    EXPECT_EQ(s.options.drain.count(), 2500);
    EXPECT_EQ(s.options.broker.port, 9883);

    args.topic = "plant/dock-4/reads";
    EXPECT_EQ(publisherSettings(args, nullptr).options.readsTopic, "plant/dock-4/reads");

    const std::pair<std::function<void(PublisherArgs&)>, const char*> refused[] = {
        {[](PublisherArgs& a) { a.topic = "plant/+/reads"; }, "wildcard"},
        {[](PublisherArgs& a) { a.queue = 0; }, "at least one"},
        {[](PublisherArgs& a) { a.passwordFile = "/nonexistent/pw"; }, "needs a user name"},
        {[](PublisherArgs& a) { a.caFile = "/nonexistent/ca.pem"; }, "/nonexistent/ca.pem"},
        {[](PublisherArgs& a) {
             a.url = "mqtt://broker";
             a.caFile = "/etc/hostname";
         },
         "mqtts://"},
    };
    for (const auto& [change, expected] : refused) {
        PublisherArgs a = args;
        change(a);
        const auto r = publisherSettings(a, nullptr);
        EXPECT_FALSE(r.ok) << expected;
        EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
    }
}

} // namespace
