// Publishes ready JSON reads to an MQTT broker from its own network thread. publish() only
// queues, so the reading loop never waits on the network; a broker that is down or unreachable
// makes reads wait in the bounded queue until the connection is back.
#pragma once

#include "broker_url.h"
#include "send_queue.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace vq::mqtt {

struct PublisherOptions {
    BrokerUrl broker;
    std::optional<std::string> password; // see password.h; never logged
    std::string caFile;                  // mqtts only; empty: the system's certificate store
    std::string readsTopic;              // where the messages go
    std::string statusTopic;             // empty: statusTopicFor(readsTopic)
    std::size_t queueCapacity = 100000;
    std::chrono::milliseconds drain{5000};
    std::chrono::milliseconds backoffFirst{500};
    std::chrono::milliseconds backoffMax{8000};
    std::chrono::milliseconds connectTimeout{10000};
    int keepAliveSeconds = 30;
    // Messages handed to the MQTT library at once; the rest wait in our own queue.
    std::size_t inflightWindow = 100;
    // Connection trouble and recovery, one line each, from the network thread. A cause is
    // reported once, not on every retry; so is each reason the broker gives for refusing
    // publishes.
    std::function<void(const std::string&)> report;
};

// A password goes to the broker with a user name only: the refusal both checks give.
inline constexpr const char* kPasswordWithoutUser =
    "an MQTT password needs a user name in the broker URL (mqtt://user@host)";

// Checks what can be checked before anything opens: the topic, the CA file, a password without
// a user. Returns the message for the operator, or nothing.
std::optional<std::string> optionsError(const PublisherOptions& options);

class Publisher {
public:
    // Starts the network thread; the first connection is made in the background. The options
    // must have passed optionsError().
    explicit Publisher(PublisherOptions options);
    ~Publisher(); // finish() if it was not called
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Queues one message (a read's JSON object); false when the queue was full and the message
    // was counted as dropped. Never waits for the network.
    bool publish(std::string payload);

    // Waits up to the drain time for queued and in-flight messages, publishes the "offline"
    // status, disconnects and stops the thread. Later calls return the same counters.
    Counters finish();

    // Keeps `payload` retained on `topic` (checked with topicError): sent as soon as connected,
    // again on every new connection, and replaced by the next call for the same topic. Not
    // counted with the messages: only the latest value of a topic matters.
    void retain(std::string topic, std::string payload);

    Counters counters() const;
    bool connected() const;

private:
    struct Session;
    void run();
    void wake();
    bool openSession(Session& s, std::string& error);
    void closeSession(Session& s);
    void sendStatusOffline(Session& s, std::chrono::steady_clock::time_point deadline);
    void handToTransport(Session& s);
    void sendRetained(Session& s);
    // Hands the broker's acknowledgements to the queue (or marks "offline" as delivered).
    void applyAcks(Session& s);
    void drainWake();
    void reportOnce(const std::string& message);

    const PublisherOptions options_;
    const std::string statusTopic_;
    const std::string where_; // "MQTT broker host:port: ", before every connection message
    mutable std::mutex mutex_;
    SendQueue queue_;
    bool stopping_ = false;
    bool finished_ = false;
    bool connected_ = false;
    std::chrono::steady_clock::time_point drainDeadline_;
    Counters final_;
    int wakeFd_ = -1;
    std::string lastReport_;
    std::set<std::pair<std::string, int>> reportedRefusals_; // what, reason code; network thread
    std::map<std::string, std::string> retained_;            // topic, payload
    std::set<std::string> retainedUnsent_; // topics of retained_ not sent on this connection

    std::thread thread_;
};

} // namespace vq::mqtt
