// The MQTT publisher of `vq-uhf inventory --mqtt`: started once the reader's port is open (the
// default topic names its COM number), fed with every read by the read stream, and its counts
// for the summary line at the end.
#pragma once

#include "mqtt/publisher.h"
#include "reads/json_sinks.h"
#include "reads/summary.h"

#include <memory>

namespace vq::cli {

class MqttOutput {
public:
    // options: checked up front (mqtt::publisherSettings); an empty topic means the default
    // of the port. Connection trouble is reported on stderr while reading goes on.
    MqttOutput(mqtt::PublisherOptions options, int com, bool withUri);

    reads::ReadSink& sink() { return sink_; }
    // Waits for what is queued (up to the drain time) and ends the connection.
    reads::PublishCounts finish();

private:
    std::unique_ptr<mqtt::Publisher> publisher_;
    reads::JsonMessageSink sink_;
};

} // namespace vq::cli
