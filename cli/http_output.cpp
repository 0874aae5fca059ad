/*
 * Turns reads and tag events into JSON messages for one webhook publisher. Reads pass through
 * withId with a run ID and a rising number, while events are published unchanged. finish() ends
 * the publisher and maps its counters to the summary's counts.
 */
#include "http_output.h"

#include "http/curl_transport.h"

#include "reads/presence_tracker.h"

#include <iostream>

namespace vq::cli {

// With run "r" and n 1, {} becomes {"id":"r-1"} and {"a":1} becomes {"id":"r-1","a":1}.
std::string withId(std::string object, const std::string& runId, std::uint64_t n) {
    // The object is never empty ("{}" at least): the id goes in right after its brace.
    const bool empty = object.size() == 2;
    object.insert(1, "\"id\":\"" + runId + "-" + std::to_string(n) + "\"" + (empty ? "" : ","));
    return object;
}

// publisher_ is null until the body sets it, so nothing may be fed in before construction ends.
HttpOutput::HttpOutput(const http::WebhookSettings& settings, bool withUri)
    : runId_(reads::newRunId()),
      sink_(
          [this](std::string message) {
              publisher_->publish(withId(std::move(message), runId_, ++sequence_));
          },
          withUri),
      events_([this](std::string message) { publisher_->publish(std::move(message)); }, withUri) {
    http::PublisherOptions options = settings.publisher;
    options.report = [](const std::string& line) { std::cerr << "vq-uhf: " << line << "\n"; };
    publisher_ = std::make_unique<http::Publisher>(
        options, std::make_unique<http::CurlTransport>(settings.transport));
}

reads::PublishCounts HttpOutput::finish() {
    const http::Counters c = publisher_->finish();
    return reads::PublishCounts{c.delivered, c.dropped, c.refused, c.undelivered};
}

} // namespace vq::cli
