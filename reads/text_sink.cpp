#include "reads/text_sink.h"

#include "protocol/hex.h"

namespace vq::reads {

void TextSink::round(const Round& r) {
    if (r.failed) {
        return;
    }
    out_ << "round " << r.number << ": " << r.reportedTags
         << (r.reportedTags == 1 ? " tag" : " tags") << ", result "
         << proto::hexByte(static_cast<std::uint8_t>(r.result & 0xFF)) << " (" << r.resultText
         << ")\n";
    for (const TagRead& read : r.reads) {
        out_ << "  " << read.epc;
        if (!read.uri.empty()) {
            out_ << "  " << read.uri;
        }
        out_ << "\n";
    }
    out_.flush();
}

void TextSink::finish(const Snapshot& last) {
    if (last.rounds <= 1) {
        return;
    }
    out_ << last.distinctTags << " distinct tags in " << last.rounds << " rounds:\n";
    for (const TagStats& tag : last.tags) {
        out_ << "  " << tag.epc << "  " << tag.reads << (tag.reads == 1 ? " read" : " reads")
             << "\n";
    }
    out_.flush();
}

} // namespace vq::reads
