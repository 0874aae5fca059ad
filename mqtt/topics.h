// The topics one publisher writes: its reads and the retained status beside them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::mqtt {

// vq-uhf/COM<n>/reads
std::string defaultReadsTopic(int com);

// A reads topic whose last level is "reads" has its status beside it (".../reads" ->
// ".../status"); any other topic T has it below: "T/status".
std::string statusTopicFor(std::string_view readsTopic);

// Why a topic cannot be published to (empty, wildcards, NUL, too long), or nothing when it can.
std::optional<std::string> topicError(std::string_view topic);

} // namespace vq::mqtt
