#include "reads/text_sink.h"

#include "protocol/hex.h"

#include <vector>

namespace vq::reads {

std::size_t TextSink::round(const Round& r) {
    if (r.failed) {
        return r.reads.size();
    }
    std::string text = "round " + std::to_string(r.number) + ": " + std::to_string(r.reportedTags) +
                       (r.reportedTags == 1 ? " tag" : " tags") + ", result " +
                       proto::hexByte(static_cast<std::uint8_t>(r.result & 0xFF)) + " (" +
                       r.resultText + ")\n";
    std::vector<std::size_t> readEnds;
    readEnds.reserve(r.reads.size());
    for (const TagRead& read : r.reads) {
        text += "  " + read.epc;
        if (!read.uri.empty()) {
            text += "  " + read.uri;
        }
        text += '\n';
        readEnds.push_back(text.size());
    }
    return linesWithin(readEnds, out_.write(text));
}

void TextSink::finish(const Snapshot& last) {
    if (last.rounds <= 1) {
        return;
    }
    std::string text = std::to_string(last.distinctTags) + " distinct tags in " +
                       std::to_string(last.rounds) + " rounds:\n";
    for (const TagStats& tag : last.tags) {
        text += "  " + tag.epc + "  " + std::to_string(tag.reads) +
                (tag.reads == 1 ? " read" : " reads") + "\n";
    }
    out_.write(text);
}

} // namespace vq::reads
