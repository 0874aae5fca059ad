/*
 * Turns each round of reads into CSV lines and hands them to a LineOutput in a single write. Both
 * constructors write the header, and withUri_ then decides the uri column for header and rows
 * alike, so the two stay in step.
 */
#include "reads/csv_sink.h"

#include "reads/iso_time.h"

#include <vector>

namespace vq::reads {

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    // Quotes inside are doubled, so a"b becomes "a""b".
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

// owned_ is declared before out_ and so is initialised first; swapping the members would bind out_
// through a null pointer.
CsvSink::CsvSink(std::ostream& out, bool withUri)
    : owned_(std::make_unique<StreamLines>(out)), out_(*owned_), withUri_(withUri) {
    out_.write(withUri_ ? "round,index,epc,time,uri\n" : "round,index,epc,time\n");
}

CsvSink::CsvSink(LineOutput& out, bool withUri) : out_(out), withUri_(withUri) {
    out_.write(withUri_ ? "round,index,epc,time,uri\n" : "round,index,epc,time\n");
}

std::size_t CsvSink::round(const Round& r) {
    // One write per round, the shared time formatted once.
    std::string text;
    std::vector<std::size_t> readEnds;
    readEnds.reserve(r.reads.size());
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
        // The offset just past this read's line, which lets linesWithin relate the write's result
        // to whole reads.
        readEnds.push_back(text.size());
    }
    if (text.empty()) {
        return 0;
    }
    return linesWithin(readEnds, out_.write(text));
}

} // namespace vq::reads
