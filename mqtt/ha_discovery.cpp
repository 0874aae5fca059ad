#include "ha_discovery.h"

#include "topics.h"

#include "reads/json_text.h"

namespace vq::mqtt {

namespace {

using reads::jsonString;

std::string deviceObject(const HaDevice& d, const std::string& node) {
    return "{\"identifiers\":[" + jsonString("vq-uhf_" + node) +
           "],\"name\":" + jsonString(d.name) +
           ",\"manufacturer\":\"vq-uhf\",\"model\":" + jsonString(d.model) +
           ",\"sw_version\":" + jsonString(d.swVersion) + "}";
}

std::string configTopic(const HaDevice& d, std::string_view component, const std::string& node,
                        std::string_view object) {
    return d.prefix + "/" + std::string(component) + "/" + node + "/" + std::string(object) +
           "/config";
}

RetainedMessage trigger(const HaDevice& d, const std::string& node, std::string_view event) {
    const std::string object = "tag_" + std::string(event);
    return {configTopic(d, "device_automation", node, object),
            "{\"automation_type\":\"trigger\",\"topic\":" + jsonString(d.eventsTopic) +
                ",\"value_template\":\"{{ value_json.event }}\",\"payload\":" + jsonString(event) +
                ",\"type\":" + jsonString(object) +
                ",\"subtype\":\"any_tag\",\"qos\":1,\"device\":" + deviceObject(d, node) + "}"};
}

} // namespace

std::string presentTopicFor(std::string_view readsTopic) {
    std::string status = statusTopicFor(readsTopic);
    return status.substr(0, status.size() - std::string_view("status").size()) + "present";
}

std::string haNodeId(std::string_view statusTopic) {
    constexpr std::string_view suffix = "/status";
    std::string_view base = statusTopic;
    if (base.ends_with(suffix) && base.size() > suffix.size())
        base.remove_suffix(suffix.size());
    std::string node;
    for (char c : base) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        node += ok ? c : '_';
    }
    return node;
}

std::optional<std::string> haPrefixError(std::string_view prefix) {
    if (auto e = topicError(prefix))
        return "Home Assistant discovery prefix: " + *e;
    if (prefix.starts_with('/') || prefix.ends_with('/') ||
        prefix.find("//") != std::string_view::npos)
        return "Home Assistant discovery prefix \"" + std::string(prefix) +
               "\" has an empty topic level: Home Assistant's is \"homeassistant\"";
    return std::nullopt;
}

std::vector<RetainedMessage> haDiscoveryMessages(const HaDevice& d) {
    const std::string node = haNodeId(d.statusTopic);
    std::vector<RetainedMessage> out;
    out.push_back({configTopic(d, "sensor", node, "tags_present"),
                   "{\"name\":\"Tags present\",\"unique_id\":" +
                       jsonString("vq-uhf_" + node + "_tags_present") +
                       ",\"state_topic\":" + jsonString(d.presentTopic) +
                       ",\"state_class\":\"measurement\",\"unit_of_measurement\":\"tags\","
                       "\"icon\":\"mdi:tag-multiple\",\"availability_topic\":" +
                       jsonString(d.statusTopic) +
                       ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\","
                       "\"qos\":1,\"device\":" +
                       deviceObject(d, node) + "}"});
    out.push_back(trigger(d, node, "arrived"));
    out.push_back(trigger(d, node, "departed"));
    return out;
}

} // namespace vq::mqtt
