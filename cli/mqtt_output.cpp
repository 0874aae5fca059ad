#include "mqtt_output.h"

#include "mqtt/topics.h"

#include <iostream>

namespace vq::cli {

namespace {

mqtt::PublisherOptions forPort(mqtt::PublisherOptions options, int com, bool events) {
    if (options.readsTopic.empty())
        options.readsTopic = mqtt::defaultReadsTopic(com);
    if (events) {
        options.statusTopic = mqtt::statusTopicFor(options.readsTopic);
        options.readsTopic = mqtt::eventsTopicFor(options.readsTopic);
    }
    options.report = [](const std::string& line) { std::cerr << "vq-uhf: " << line << "\n"; };
    return options;
}

} // namespace

MqttOutput::MqttOutput(mqtt::PublisherOptions options, int com, bool withUri, bool events)
    : publisher_(std::make_unique<mqtt::Publisher>(forPort(std::move(options), com, events))),
      sink_([p = publisher_.get()](std::string message) { p->publish(std::move(message)); },
            withUri),
      events_([p = publisher_.get()](std::string message) { p->publish(std::move(message)); },
              withUri) {}

reads::PublishCounts MqttOutput::finish() {
    const mqtt::Counters c = publisher_->finish();
    return reads::PublishCounts{c.delivered, c.dropped, c.refused, c.undelivered};
}

} // namespace vq::cli
