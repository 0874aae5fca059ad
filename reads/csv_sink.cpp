#include "reads/csv_sink.h"

#include "reads/iso_time.h"

namespace vq::reads {

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

CsvSink::CsvSink(std::ostream& out, bool withUri) : out_(out), withUri_(withUri) {
    out_ << (withUri_ ? "round,index,epc,time,uri\n" : "round,index,epc,time\n");
    out_.flush();
}

void CsvSink::round(const Round& r) {
    // One write per round, the shared time formatted once.
    std::string text;
    const std::string roundTime = isoUtc(r.time);
    for (const TagRead& read : r.reads) {
        text += std::to_string(read.round);
        text += ',';
        text += std::to_string(read.index);
        text += ',';
        text += csvField(read.epc);
        text += ',';
        text += read.time == r.time ? roundTime : isoUtc(read.time);
        if (withUri_) {
            text += ',';
            text += csvField(read.uri);
        }
        text += '\n';
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
}

} // namespace vq::reads
