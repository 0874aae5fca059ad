// The MQTT publisher of `vq-uhf inventory --mqtt`: started once the reader's port is open (the
// default topic names its COM number), fed with every read by the read stream, or with every
// tag event under --report events or interval, and its counts for the summary line at the end.
#pragma once

#include "mqtt/publisher.h"
#include "reads/event_sinks.h"
#include "reads/json_sinks.h"
#include "reads/summary.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vq::cli {

class MqttOutput {
public:
    // options: checked up front (mqtt::publisherSettings); an empty topic means the default
    // of the port. With events the messages are tag events, on the events topic beside the reads
    // topic (the status stays beside the reads topic). Connection trouble is reported on stderr
    // while reading goes on.
    MqttOutput(mqtt::PublisherOptions options, int com, bool withUri, bool events = false);

    // The reads, one message each.
    reads::ReadSink& sink() { return sink_; }
    // The tag events, one message each.
    reads::EventConsumer& events() { return events_; }
    // --mqtt-ha-discovery: retained discovery config under prefix for the reader at device (its
    // path, "?" when not known), and the count of presence's present tags, retained on the
    // present topic beside the reads and kept up to date from the events. presence must outlive
    // the output's use; add events() to it as well.
    void enableHaDiscovery(const std::string& prefix, reads::PresenceSink& presence,
                           const std::string& device);
    // Waits for what is queued (up to the drain time) and ends the connection.
    reads::PublishCounts finish();

private:
    // Publishes the present count whenever an event changed it.
    class PresentCount : public reads::EventConsumer {
    public:
        PresentCount(mqtt::Publisher& publisher, reads::PresenceSink& presence, std::string topic);
        void events(std::span<const reads::TagEvent> events) override;

    private:
        void update();
        mqtt::Publisher& publisher_;
        reads::PresenceSink& presence_;
        std::string topic_;
        std::optional<std::size_t> last_;
    };

    int com_;
    std::string readsTopic_; // before the events move to their own topic
    std::unique_ptr<mqtt::Publisher> publisher_;
    reads::JsonMessageSink sink_;
    reads::EventMessages events_;
    std::unique_ptr<PresentCount> presentCount_;
};

} // namespace vq::cli
