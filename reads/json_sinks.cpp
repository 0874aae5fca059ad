/*
 * Turns each round into JSON text: one sink gathers the round in a single string and counts the
 * reads that arrived, the other publishes read by read and reports the full number once the last
 * call returns.
 */
#include "reads/json_sinks.h"

#include "reads/iso_time.h"
#include "reads/json_text.h"

#include <vector>

namespace vq::reads {

std::size_t JsonLinesSink::round(const Round& r) {
    // One write per round, the shared time formatted once.
    std::string text;
    if (r.failed) {
        text += failedRoundObject(r);
        text += '\n';
    }
    const std::string roundTime = isoUtc(r.time);
    std::vector<std::size_t> readEnds;
    readEnds.reserve(r.reads.size());
    for (const TagRead& read : r.reads) {
        appendReadObject(text, read, read.time == r.time ? roundTime : isoUtc(read.time), withUri_,
                         r.device);
        text += '\n';
        readEnds.push_back(text.size());
    }
    // A failed round's line has no entry in readEnds, so it is not counted: reads ending at 100
    // and 200 with 150 bytes arrived give 1.
    return linesWithin(readEnds, out_.write(text));
}

std::size_t JsonMessageSink::round(const Round& r) {
    const std::string roundTime = isoUtc(r.time);
    for (const TagRead& read : r.reads) {
        std::string message;
        appendReadObject(message, read, read.time == r.time ? roundTime : isoUtc(read.time),
                         withUri_, r.device);
        publish_(std::move(message));
    }
    return r.reads.size();
}

} // namespace vq::reads
