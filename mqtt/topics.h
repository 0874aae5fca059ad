// The topics one publisher writes: its reads and the retained status beside them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vq::mqtt {

// The longest topic a PUBLISH can carry: its length is a 16-bit field.
inline constexpr std::size_t kMaxTopicBytes = 65535;

// vq-uhf/COM<n>/reads
std::string defaultReadsTopic(int com);

// A reads topic whose last level is "reads" has its status beside it (".../reads" ->
// ".../status"); any other topic T has it below: "T/status".
std::string statusTopicFor(std::string_view readsTopic);

// The topic of the tag events of a publisher whose reads topic is this one, beside it as the
// status is (".../reads" -> ".../events", any other topic T: "T/events"); no longer than the
// status topic.
std::string eventsTopicFor(std::string_view readsTopic);

// Why a broker can never take this topic for a PUBLISH, naming the rule it breaks (empty, a
// wildcard, not UTF-8, a UTF-16 surrogate, a control character or a non-character, longer than
// the protocol allows with its status topic beside it), or nothing when it can.
std::optional<std::string> topicError(std::string_view topic);

} // namespace vq::mqtt
