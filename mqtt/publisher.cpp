#include "publisher.h"

#include "topics.h"

#include "base/ca_file.h"
#include "base/printable.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace vq::mqtt {

namespace {

using Clock = std::chrono::steady_clock;

void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The CONNACK reason codes of MQTT 5 an operator can act on, in words; the library names the
// rest. A broker that speaks only MQTT 3.1.1 answers with its own code 1.
std::string connackText(int rc) {
    switch (rc) {
    case 1:
    case 0x84:
        return "the broker does not speak MQTT 5";
    case 0x85:
        return "the broker rejected the client identifier";
    case 0x88:
    case 0x89:
        return "the broker is unavailable";
    case 0x86:
        return "bad user name or password";
    case 0x87:
        return "not authorised (check the user name and password)";
    default:
        return mosquitto_reason_string(rc);
    }
}

// A PUBACK reason code of 0x80 or above: the broker did not take the message.
constexpr int kFirstFailureReason = 0x80;

std::string reasonText(int reason) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(reason & 0xFF));
    return std::string(mosquitto_reason_string(reason)) + " (reason code " + code + ")";
}

// The status payload of the will and of a clean end.
constexpr std::string_view kOffline = "offline";
// Retained topics (Home Assistant discovery, the present count) in flight beside the window.
constexpr int kRetainedRoom = 8;

// What libmosquitto's result says went wrong with the connection, in words; errno and the last
// line libmosquitto logged carry the detail of a system or TLS error.
std::string transportError(int rc, int savedErrno, const std::string& libraryError) {
    if (rc == MOSQ_ERR_ERRNO && savedErrno != 0)
        return std::strerror(savedErrno);
    if (rc == MOSQ_ERR_TLS)
        return "TLS failure" + (libraryError.empty() ? "" : ": " + libraryError);
    return mosquitto_strerror(rc);
}

std::string durationText(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0)
        return std::to_string(d.count() / 1000) + " s";
    return std::to_string(d.count()) + " ms";
}

} // namespace

// One connection attempt and, when it succeeds, the connection: a fresh libmosquitto instance
// each time, so nothing it queued on a lost connection survives into the next one behind our
// back; our own queue sends again whatever was not acknowledged.
struct Publisher::Session {
    mosquitto* mosq = nullptr;
    Clock::time_point started;
    bool connackSeen = false;
    int connackRc = 0;
    bool online = false;
    int onlineMid = -1;
    int offlineMid = -1;
    bool offlineAcked = false;
    // What the broker takes in flight at once (its Receive Maximum; MQTT 5 says 65535 when it
    // does not name one).
    int receiveMaximum = 65535;
    std::vector<std::pair<int, int>> acks; // message id, PUBACK reason code
    std::string libraryError;              // the last error line libmosquitto logged (TLS details)
};

std::optional<std::string> optionsError(const PublisherOptions& options) {
    if (auto e = topicError(options.readsTopic))
        return e;
    if (options.broker.host.empty())
        return "no MQTT broker host";
    if (options.queueCapacity < 1)
        return "the MQTT queue must hold at least one message";
    if (options.drain.count() < 0)
        return "the MQTT drain time must not be negative";
    if (!options.caFile.empty()) {
        if (!options.broker.tls)
            return "a CA file is only used with an mqtts:// broker URL";
        if (auto e = base::caFileError(options.caFile))
            return e;
    }
    if (options.password && options.broker.user.empty())
        return std::string(kPasswordWithoutUser);
    return std::nullopt;
}

Publisher::Publisher(PublisherOptions options)
    : options_(std::move(options)),
      statusTopic_(options_.statusTopic.empty() ? statusTopicFor(options_.readsTopic)
                                                : options_.statusTopic),
      where_("MQTT broker " + endpointText(options_.broker) + ": "),
      queue_(options_.queueCapacity) {
    initLibraryOnce();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

Publisher::~Publisher() {
    finish();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

bool Publisher::publish(std::string payload) {
    bool wasIdle;
    bool queued;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            // Too late to send; still counted, so the totals add up.
            queue_.refuse();
            if (finished_)
                final_ = queue_.counters();
            return false;
        }
        wasIdle = !queue_.hasUnsent();
        queued = queue_.push(std::move(payload));
    }
    // The network thread only needs a nudge when it had nothing to send; otherwise it is busy
    // or waiting for the broker, and picks the message up on its own.
    if (queued && wasIdle)
        wake();
    return queued;
}

Counters Publisher::finish() {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            drainDeadline_ = Clock::now() + options_.drain;
        }
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    return final_;
}

Counters Publisher::counters() const {
    std::lock_guard lock(mutex_);
    if (finished_)
        return final_;
    Counters c = queue_.counters();
    c.undelivered = queue_.size();
    return c;
}

bool Publisher::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void Publisher::wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]]
        auto n = write(wakeFd_, &one, sizeof one);
}

void Publisher::reportOnce(const std::string& message) {
    if (message == lastReport_)
        return;
    lastReport_ = message;
    if (options_.report)
        options_.report(message);
}

bool Publisher::openSession(Session& s, std::string& error) {
    s.started = Clock::now();
    s.mosq = mosquitto_new(nullptr, true, &s);
    if (!s.mosq) {
        error = "cannot create an MQTT client: " + std::string(std::strerror(errno));
        return false;
    }
    // MQTT 5: its PUBACK carries a reason code, so a publish the broker refuses (an access list
    // that denies the topic) is told apart from one it took. MQTT 3.1.1 acknowledges both alike.
    mosquitto_int_option(s.mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(
        s.mosq, [](mosquitto*, void* obj, int rc, int, const mosquitto_property* props) {
            auto* session = static_cast<Session*>(obj);
            session->connackSeen = true;
            session->connackRc = rc;
            std::uint16_t most = 0;
            if (mosquitto_property_read_int16(props, MQTT_PROP_RECEIVE_MAXIMUM, &most, false))
                session->receiveMaximum = std::max<int>(most, 1);
        });
    mosquitto_publish_v5_callback_set(
        s.mosq, [](mosquitto*, void* obj, int mid, int reason, const mosquitto_property*) {
            static_cast<Session*>(obj)->acks.emplace_back(mid, reason);
        });
    mosquitto_log_callback_set(s.mosq, [](mosquitto*, void* obj, int level, const char* text) {
        if ((level & MOSQ_LOG_ERR) && text)
            static_cast<Session*>(obj)->libraryError = text;
    });
    // Room for our window plus the two status messages and a few retained topics, so libmosquitto
    // never queues on its own: what waits, waits in our bounded queue.
    mosquitto_max_inflight_messages_set(
        s.mosq, static_cast<unsigned>(options_.inflightWindow + 2 + kRetainedRoom));
    // Reads are small messages that should leave at once, not wait to fill a segment.
    mosquitto_int_option(s.mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_will_set(s.mosq, statusTopic_.c_str(), static_cast<int>(kOffline.size()),
                       kOffline.data(), 1, true);
    if (!options_.broker.user.empty())
        mosquitto_username_pw_set(s.mosq, options_.broker.user.c_str(),
                                  options_.password ? options_.password->c_str() : nullptr);
    if (options_.broker.tls) {
        int rc;
        if (!options_.caFile.empty())
            rc = mosquitto_tls_set(s.mosq, options_.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
        else
            rc = mosquitto_int_option(s.mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "TLS set-up failed: " + std::string(mosquitto_strerror(rc));
            return false;
        }
    }
    const int rc = mosquitto_connect_async(s.mosq, options_.broker.host.c_str(),
                                           options_.broker.port, options_.keepAliveSeconds);
    const int savedErrno = errno;
    if (rc == MOSQ_ERR_SUCCESS)
        return true;
    if (rc == MOSQ_ERR_EAI)
        error = "MQTT broker host '" + options_.broker.host +
                "' cannot be resolved: " + gai_strerror(savedErrno);
    else
        error = where_ + transportError(rc, savedErrno, s.libraryError);
    return false;
}

void Publisher::closeSession(Session& s) {
    if (s.mosq)
        mosquitto_destroy(s.mosq);
    s.mosq = nullptr;
}

void Publisher::handToTransport(Session& s) {
    // The online status may still be in flight; what the broker does not take at once would
    // wait inside libmosquitto.
    const std::size_t window = std::min<std::size_t>(
        options_.inflightWindow, static_cast<std::size_t>(std::max(s.receiveMaximum - 1, 1)));
    std::vector<SendQueue::Outgoing> batch;
    {
        std::lock_guard lock(mutex_);
        batch = queue_.takeToSend(window);
    }
    if (batch.empty())
        return;
    // The payloads stay where they are until acknowledged, which only this thread does, so
    // they are read without the lock while the reading loop goes on queueing.
    std::vector<std::pair<std::uint64_t, int>> sent;
    sent.reserve(batch.size());
    std::optional<std::uint64_t> firstUnsent;
    for (const auto& out : batch) {
        int mid = 0;
        const int rc =
            mosquitto_publish(s.mosq, &mid, options_.readsTopic.c_str(),
                              static_cast<int>(out.payload->size()), out.payload->data(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            firstUnsent = out.seq;
            break;
        }
        sent.emplace_back(out.seq, mid);
    }
    std::lock_guard lock(mutex_);
    for (auto [seq, mid] : sent)
        queue_.sent(seq, mid);
    if (firstUnsent)
        queue_.unsent(*firstUnsent);
}

void Publisher::retain(std::string topic, std::string payload) {
    {
        std::lock_guard lock(mutex_);
        retainedUnsent_.insert(topic);
        retained_[std::move(topic)] = std::move(payload);
    }
    wake();
}

void Publisher::sendRetained(Session& s) {
    std::vector<std::pair<std::string, std::string>> batch;
    {
        std::lock_guard lock(mutex_);
        for (const auto& topic : retainedUnsent_)
            batch.emplace_back(topic, retained_[topic]);
        retainedUnsent_.clear();
    }
    for (const auto& [topic, payload] : batch) {
        if (mosquitto_publish(s.mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), 1, true) != MOSQ_ERR_SUCCESS) {
            // Sent again with the next connection, or the next change.
            std::lock_guard lock(mutex_);
            retainedUnsent_.insert(topic);
        }
    }
}

void Publisher::applyAcks(Session& s) {
    if (s.acks.empty())
        return;
    std::vector<std::pair<std::string, int>> refusals; // what was refused, the reason
    {
        std::lock_guard lock(mutex_);
        for (const auto& [mid, reason] : s.acks) {
            const bool refused = reason >= kFirstFailureReason;
            const bool read = mid != s.offlineMid && mid != s.onlineMid;
            if (mid == s.offlineMid) {
                s.offlineAcked = true;
            } else if (mid == s.onlineMid) {
                s.onlineMid = -1;
            } else if (!queue_.acknowledged(mid, refused)) {
                continue;
            }
            if (refused) {
                refusals.emplace_back(read ? "reads on " + base::quoted(options_.readsTopic) +
                                                 " (counted as refused, not sent again)"
                                           : "the status on " + base::quoted(statusTopic_),
                                      reason);
            }
        }
        s.acks.clear();
    }
    // Each refusal is named once, with its reason: one broker rule refuses every read alike.
    for (const auto& [what, reason] : refusals) {
        if (reportedRefusals_.insert({what, reason}).second && options_.report)
            options_.report(where_ + "the broker refused " + what + ": " + reasonText(reason));
    }
}

void Publisher::drainWake() {
    std::uint64_t drained;
    [[maybe_unused]] auto n = read(wakeFd_, &drained, sizeof drained);
}

void Publisher::sendStatusOffline(Session& s, Clock::time_point deadline) {
    if (mosquitto_publish(s.mosq, &s.offlineMid, statusTopic_.c_str(),
                          static_cast<int>(kOffline.size()), kOffline.data(), 1,
                          true) == MOSQ_ERR_SUCCESS) {
        while (!s.offlineAcked && Clock::now() < deadline) {
            pollfd fd{mosquitto_socket(s.mosq), POLLIN, 0};
            if (mosquitto_want_write(s.mosq))
                fd.events |= POLLOUT;
            poll(&fd, 1, 20);
            const int rc = mosquitto_loop(s.mosq, 0, 1);
            // Reads still in flight may be acknowledged meanwhile: they count as delivered.
            applyAcks(s);
            if (rc != MOSQ_ERR_SUCCESS)
                break;
        }
    }
    // A clean DISCONNECT tells the broker not to send the will: "offline" went out above.
    mosquitto_disconnect(s.mosq);
    mosquitto_loop(s.mosq, 0, 1);
}

void Publisher::run() {
    std::unique_ptr<Session> s;
    auto backoff = options_.backoffFirst;
    Clock::time_point nextAttempt = Clock::now();

    auto retryLater = [&](const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            queue_.connectionLost();
            connected_ = false;
            // A new connection sends every retained topic again: the broker may have lost them.
            for (const auto& [topic, payload] : retained_)
                retainedUnsent_.insert(topic);
        }
        if (s)
            closeSession(*s);
        s.reset();
        reportOnce(why + "; retrying");
        nextAttempt = Clock::now() + backoff;
        backoff = std::min(backoff * 2, options_.backoffMax);
    };

    for (;;) {
        bool stopping;
        bool empty;
        Clock::time_point deadline;
        {
            std::lock_guard lock(mutex_);
            stopping = stopping_;
            empty = queue_.size() == 0 && retainedUnsent_.empty();
            deadline = drainDeadline_;
        }
        const auto now = Clock::now();
        if (stopping && (empty || now >= deadline))
            break;
        // Never sleep past the end of the drain time.
        const auto limit = stopping ? deadline : Clock::time_point::max();

        if (!s) {
            if (now < nextAttempt) {
                const auto until = std::min(nextAttempt, limit);
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
                pollfd fd{wakeFd_, POLLIN, 0};
                poll(&fd, 1, static_cast<int>(std::clamp<long long>(ms, 1, 1000)));
                drainWake();
                continue;
            }
            s = std::make_unique<Session>();
            std::string error;
            if (!openSession(*s, error)) {
                retryLater(error);
                continue;
            }
        }

        pollfd fds[2] = {{mosquitto_socket(s->mosq), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (mosquitto_want_write(s->mosq))
            fds[0].events |= POLLOUT;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::min(limit, now + std::chrono::milliseconds(100)) - now)
                            .count();
        poll(fds, 2, static_cast<int>(std::max<long long>(ms, 0)));
        if (fds[1].revents & POLLIN)
            drainWake();

        errno = 0;
        const int rc = mosquitto_loop(s->mosq, 0, 1);
        const int savedErrno = errno;
        applyAcks(*s);

        if (s->connackSeen && s->connackRc != 0) {
            retryLater(where_ + "the broker refused the connection: " + connackText(s->connackRc));
            continue;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            std::string why;
            if (rc == MOSQ_ERR_CONN_LOST && !s->connackSeen)
                why = s->libraryError.empty() ? "connection closed before the broker answered"
                                              : "connection failed: " + s->libraryError;
            else if (rc == MOSQ_ERR_CONN_LOST)
                why = "connection lost";
            else if (rc == MOSQ_ERR_KEEPALIVE)
                why = "no answer within the keep-alive time";
            else
                why = transportError(rc, savedErrno, s->libraryError);
            retryLater(where_ + why);
            continue;
        }
        if (!s->connackSeen) {
            if (Clock::now() - s->started > options_.connectTimeout)
                retryLater(where_ + "no answer within " + durationText(options_.connectTimeout));
            continue;
        }
        if (!s->online) {
            const std::string online = "online";
            mosquitto_publish(s->mosq, &s->onlineMid, statusTopic_.c_str(),
                              static_cast<int>(online.size()), online.data(), 1, true);
            s->online = true;
            backoff = options_.backoffFirst;
            {
                std::lock_guard lock(mutex_);
                connected_ = true;
            }
            if (!lastReport_.empty()) {
                lastReport_.clear();
                if (options_.report)
                    options_.report(where_ + "connected again");
            }
        }
        sendRetained(*s);
        handToTransport(*s);
    }

    if (s && s->online)
        sendStatusOffline(*s, Clock::now() + std::chrono::seconds(1));
    if (s)
        closeSession(*s);
    std::lock_guard lock(mutex_);
    queue_.close();
    final_ = queue_.counters();
    finished_ = true;
    connected_ = false;
}

} // namespace vq::mqtt
