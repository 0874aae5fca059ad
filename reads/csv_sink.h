// CSV of the reads: `round,index,epc,time`, and `uri` last when decoding is on. One line per
// read; failed rounds have no line (the command reports them on stderr).
#pragma once

#include "reads/line_output.h"
#include "reads/read_sink.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace vq::reads {

// A field as RFC 4180 wants it: quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

class CsvSink : public ReadSink {
public:
    // Writes the header line at once.
    CsvSink(std::ostream& out, bool withUri);
    // out must outlive the sink.
    CsvSink(LineOutput& out, bool withUri);
    std::size_t round(const Round& r) override;
    bool ok() const override { return out_.ok(); }

private:
    std::unique_ptr<LineOutput> owned_;
    LineOutput& out_;
    bool withUri_;
};

} // namespace vq::reads
