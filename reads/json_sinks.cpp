#include "reads/json_sinks.h"

#include "reads/json_text.h"

namespace vq::reads {

void JsonLinesSink::round(const Round& r) {
    if (r.failed) {
        out_ << failedRoundObject(r) << '\n';
    }
    for (const TagRead& read : r.reads) {
        out_ << readObject(read, withUri_) << '\n';
    }
    out_.flush();
}

void JsonMessageSink::round(const Round& r) {
    for (const TagRead& read : r.reads) {
        publish_(readObject(read, withUri_));
    }
}

} // namespace vq::reads
