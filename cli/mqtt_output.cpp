/*
 * Wires one MQTT publisher to the inventory's output: reads and tag events go through two separate
 * sinks, and both hand their finished messages to the same publisher. The constructor settles the
 * topics and builds publisher and sinks. enableHaDiscovery may then retain the discovery messages
 * and attach a counter that follows the presence sink. finish ends the publishing and turns the
 * publisher's counters into those of the summary.
 */
#include "mqtt_output.h"

#include "mqtt/ha_discovery.h"
#include "mqtt/topics.h"
#include "options.h"

#include <iostream>

namespace vq::cli {

namespace {

mqtt::PublisherOptions forPort(mqtt::PublisherOptions options, int com, bool events) {
    if (options.readsTopic.empty())
        options.readsTopic = mqtt::defaultReadsTopic(com);
    if (events) {
        // The status topic has to be derived before the next line replaces readsTopic, or it would
        // be built from the events topic.
        options.statusTopic = mqtt::statusTopicFor(options.readsTopic);
        options.readsTopic = mqtt::eventsTopicFor(options.readsTopic);
    }
    options.report = [](const std::string& line) { std::cerr << "vq-uhf: " << line << "\n"; };
    return options;
}

} // namespace

// Members initialize in their declared order, which matters twice here: readsTopic_ copies the
// topic before options is moved from, and publisher_ exists before the two sinks capture its raw
// pointer.
MqttOutput::MqttOutput(mqtt::PublisherOptions options, int com, bool withUri, bool events)
    : com_(com),
      readsTopic_(options.readsTopic.empty() ? mqtt::defaultReadsTopic(com) : options.readsTopic),
      publisher_(std::make_unique<mqtt::Publisher>(forPort(std::move(options), com, events))),
      sink_([p = publisher_.get()](std::string message) { p->publish(std::move(message)); },
            withUri),
      events_([p = publisher_.get()](std::string message) { p->publish(std::move(message)); },
              withUri) {}

void MqttOutput::enableHaDiscovery(const std::string& prefix, reads::PresenceSink& presence,
                                   const std::string& device) {
    mqtt::HaDevice d;
    d.prefix = prefix;
    d.statusTopic = mqtt::statusTopicFor(readsTopic_);
    d.eventsTopic = mqtt::eventsTopicFor(readsTopic_);
    d.presentTopic = mqtt::presentTopicFor(readsTopic_);
    // Named by the topic it publishes on, which tells the readers of one broker apart.
    const std::string_view statusLevel = "/status";
    // A status topic "dock/status" gives "UHF reader dock"; without that ending, com_ 5 gives "UHF
    // reader COM5".
    d.name =
        "UHF reader " + (d.statusTopic.ends_with(statusLevel)
                             ? d.statusTopic.substr(0, d.statusTopic.size() - statusLevel.size())
                             : "COM" + std::to_string(com_));
    d.model = device != "?" ? "UHF RFID reader at " + device
                            : "UHF RFID reader on port " + std::to_string(com_);
    d.swVersion = versionText();
    for (auto& m : mqtt::haDiscoveryMessages(d))
        publisher_->retain(std::move(m.topic), std::move(m.payload));
    presentCount_ = std::make_unique<PresentCount>(*publisher_, presence, d.presentTopic);
    presence.addConsumer(*presentCount_);
}

MqttOutput::PresentCount::PresentCount(mqtt::Publisher& publisher, reads::PresenceSink& presence,
                                       std::string topic)
    : publisher_(publisher), presence_(presence), topic_(std::move(topic)) {
    update();
}

void MqttOutput::PresentCount::events(std::span<const reads::TagEvent>) {
    update();
}

void MqttOutput::PresentCount::update() {
    const std::size_t present = presence_.counts().present;
    // last_ starts empty, which differs from any number, so the constructor's call publishes even
    // a count of 0.
    if (last_ != present) {
        last_ = present;
        publisher_.retain(topic_, std::to_string(present));
    }
}

reads::PublishCounts MqttOutput::finish() {
    const mqtt::Counters c = publisher_->finish();
    return reads::PublishCounts{c.delivered, c.dropped, c.refused, c.undelivered};
}

} // namespace vq::cli
