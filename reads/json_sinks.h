// The reads as JSON objects: a JSON-lines output (reads and failed rounds), and one message per
// read for a publisher.
#pragma once

#include "reads/read_sink.h"

#include <functional>
#include <ostream>
#include <string>

namespace vq::reads {

class JsonLinesSink : public ReadSink {
public:
    JsonLinesSink(std::ostream& out, bool withUri) : out_(out), withUri_(withUri) {}
    void round(const Round& r) override;
    bool ok() const override { return !out_.fail(); }

private:
    std::ostream& out_;
    bool withUri_;
};

// Hands each read's object to `publish`, in order; failed rounds are not messages.
class JsonMessageSink : public ReadSink {
public:
    using Publish = std::function<void(std::string message)>;
    JsonMessageSink(Publish publish, bool withUri)
        : publish_(std::move(publish)), withUri_(withUri) {}
    void round(const Round& r) override;

private:
    Publish publish_;
    bool withUri_;
};

} // namespace vq::reads
