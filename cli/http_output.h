// The webhook publisher of `vq-uhf inventory --http-post`: fed with every read by the read
// stream, each read's JSON object with an "id" a receiver can drop duplicates by, or with every
// tag event under --report events or interval (an event carries its own id), and its counts for
// the summary line at the end.
#pragma once

#include "http/webhook_publisher.h"
#include "http/webhook_settings.h"
#include "reads/event_sinks.h"
#include "reads/json_sinks.h"
#include "reads/summary.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vq::cli {

class HttpOutput {
public:
    // settings: checked up front (http::webhookSettings). Connection trouble and refusals are
    // reported on stderr while reading goes on.
    HttpOutput(const http::WebhookSettings& settings, bool withUri);

    // The reads, one array item each.
    reads::ReadSink& sink() { return sink_; }
    // The tag events, one array item each.
    reads::EventConsumer& events() { return events_; }
    // Waits for what is queued (up to the drain time) and stops the publisher.
    reads::PublishCounts finish();

private:
    std::unique_ptr<http::Publisher> publisher_;
    std::string runId_;
    std::uint64_t sequence_ = 0;
    reads::JsonMessageSink sink_;
    reads::EventMessages events_;
};

// {"id":"<runId>-<n>",...}: the read's object with the id first.
std::string withId(std::string object, const std::string& runId, std::uint64_t n);

} // namespace vq::cli
