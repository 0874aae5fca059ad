// Home Assistant's MQTT discovery for one publisher: retained config messages under the
// discovery prefix that make the reader a device with a "Tags present" sensor and two device
// triggers (a tag arrived, a tag departed) on the events topic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::mqtt {

struct RetainedMessage {
    std::string topic;
    std::string payload;
};

struct HaDevice {
    std::string prefix;       // the discovery prefix, usually "homeassistant"
    std::string statusTopic;  // "online"/"offline": the entities' availability
    std::string eventsTopic;  // the tag events, JSON objects with "event"
    std::string presentTopic; // the count of present tags, retained
    std::string name;         // the device's name in Home Assistant
    std::string model;
    std::string swVersion;
};

// The topic of the present count beside the reads topic (".../reads" -> ".../present").
std::string presentTopicFor(std::string_view readsTopic);

// The node id of a publisher: its status topic without "/status", every character Home
// Assistant does not take in an id ([A-Za-z0-9_-]) as '_' ("vq-uhf/COM3/status" ->
// "vq-uhf_COM3").
std::string haNodeId(std::string_view statusTopic);

// Why a discovery prefix cannot be used (the topic rules, an empty level), or nothing.
std::optional<std::string> haPrefixError(std::string_view prefix);

// The sensor's config, then the triggers' (arrived, departed): topic and JSON payload each.
std::vector<RetainedMessage> haDiscoveryMessages(const HaDevice& device);

} // namespace vq::mqtt
