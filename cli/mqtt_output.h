// The MQTT publisher of `vq-uhf inventory --mqtt`: started once the reader's port is open (the
// default topic names its COM number), fed with every read by the read stream, or with every
// tag event under --report events or interval, and its counts for the summary line at the end.
#pragma once

#include "mqtt/publisher.h"
#include "reads/event_sinks.h"
#include "reads/json_sinks.h"
#include "reads/summary.h"

#include <memory>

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
    // Waits for what is queued (up to the drain time) and ends the connection.
    reads::PublishCounts finish();

private:
    std::unique_ptr<mqtt::Publisher> publisher_;
    reads::JsonMessageSink sink_;
    reads::EventMessages events_;
};

} // namespace vq::cli
