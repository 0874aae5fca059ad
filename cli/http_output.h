// The webhook publisher of `vq-uhf inventory --http-post`: fed with every read by the read
// stream, each read's JSON object with an "id" a receiver can drop duplicates by, and its
// counts for the summary line at the end.
#pragma once

#include "http/webhook_publisher.h"
#include "http/webhook_settings.h"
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

    reads::ReadSink& sink() { return sink_; }
    // Waits for what is queued (up to the drain time) and stops the publisher.
    reads::PublishCounts finish();

private:
    std::unique_ptr<http::Publisher> publisher_;
    std::string runId_;
    std::uint64_t sequence_ = 0;
    reads::JsonMessageSink sink_;
};

// 16 random hex digits: a run's ids never meet another run's, even on another reader.
std::string newRunId();

// {"id":"<runId>-<n>",...}: the read's object with the id first.
std::string withId(std::string object, const std::string& runId, std::uint64_t n);

} // namespace vq::cli
