#include "http_output.h"

#include "http/curl_transport.h"

#include <cstdio>
#include <iostream>
#include <random>

namespace vq::cli {

std::string newRunId() {
    std::random_device random;
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string withId(std::string object, const std::string& runId, std::uint64_t n) {
    // The object is never empty ("{}" at least): the id goes in right after its brace.
    const bool empty = object.size() == 2;
    object.insert(1, "\"id\":\"" + runId + "-" + std::to_string(n) + "\"" + (empty ? "" : ","));
    return object;
}

HttpOutput::HttpOutput(const http::WebhookSettings& settings, bool withUri)
    : runId_(newRunId()),
      sink_(
          [this](std::string message) {
              publisher_->publish(withId(std::move(message), runId_, ++sequence_));
          },
          withUri) {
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
