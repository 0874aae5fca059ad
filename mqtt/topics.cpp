#include "topics.h"

namespace vq::mqtt {

std::string defaultReadsTopic(int com) {
    return "vq-uhf/COM" + std::to_string(com) + "/reads";
}

std::string statusTopicFor(std::string_view readsTopic) {
    constexpr std::string_view reads = "reads";
    if (readsTopic == reads)
        return "status";
    if (readsTopic.size() > reads.size() && readsTopic.ends_with(reads) &&
        readsTopic[readsTopic.size() - reads.size() - 1] == '/')
        return std::string(readsTopic.substr(0, readsTopic.size() - reads.size())) + "status";
    return std::string(readsTopic) + "/status";
}

std::optional<std::string> topicError(std::string_view topic) {
    if (topic.empty())
        return "MQTT topic is empty";
    if (topic.find_first_of("+#") != std::string_view::npos)
        return "MQTT topic '" + std::string(topic) +
               "' contains a wildcard ('+' or '#'), which only subscriptions may use";
    if (topic.find('\0') != std::string_view::npos)
        return "MQTT topic contains a NUL character";
    // The status topic adds up to 7 bytes and must fit the protocol's 16-bit length as well.
    if (topic.size() > 65535 - 7)
        return "MQTT topic is longer than the protocol allows";
    return std::nullopt;
}

} // namespace vq::mqtt
