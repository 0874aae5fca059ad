// The reads as JSON objects: a JSON-lines output (reads and failed rounds), and one message per
// read for a publisher.
#pragma once

#include "reads/line_output.h"
#include "reads/read_sink.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vq::reads {

class JsonLinesSink : public ReadSink {
public:
    JsonLinesSink(std::ostream& out, bool withUri)
        : owned_(std::make_unique<StreamLines>(out)), out_(*owned_), withUri_(withUri) {}
    // out must outlive the sink.
    JsonLinesSink(LineOutput& out, bool withUri) : out_(out), withUri_(withUri) {}
    std::size_t round(const Round& r) override;
    bool ok() const override { return out_.ok(); }

private:
    std::unique_ptr<LineOutput> owned_;
    LineOutput& out_;
    bool withUri_;
};

// Hands each read's object to `publish`, in order; failed rounds are not messages.
class JsonMessageSink : public ReadSink {
public:
    using Publish = std::function<void(std::string message)>;
    JsonMessageSink(Publish publish, bool withUri)
        : publish_(std::move(publish)), withUri_(withUri) {}
    std::size_t round(const Round& r) override;

private:
    Publish publish_;
    bool withUri_;
};

} // namespace vq::reads
