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
    for (const TagRead& read : r.reads) {
        out_ << read.round << ',' << read.index << ',' << csvField(read.epc) << ','
             << isoUtc(read.time);
        if (withUri_) {
            out_ << ',' << csvField(read.uri);
        }
        out_ << '\n';
    }
    out_.flush();
}

} // namespace vq::reads
