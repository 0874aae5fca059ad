#include "reads/json_sinks.h"

#include "reads/iso_time.h"
#include "reads/json_text.h"

namespace vq::reads {

void JsonLinesSink::round(const Round& r) {
    // One write per round, the shared time formatted once.
    std::string text;
    if (r.failed) {
        text += failedRoundObject(r);
        text += '\n';
    }
    const std::string roundTime = isoUtc(r.time);
    for (const TagRead& read : r.reads) {
        appendReadObject(text, read, read.time == r.time ? roundTime : isoUtc(read.time), withUri_);
        text += '\n';
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
}

void JsonMessageSink::round(const Round& r) {
    const std::string roundTime = isoUtc(r.time);
    for (const TagRead& read : r.reads) {
        std::string message;
        appendReadObject(message, read, read.time == r.time ? roundTime : isoUtc(read.time),
                         withUri_);
        publish_(std::move(message));
    }
}

} // namespace vq::reads
