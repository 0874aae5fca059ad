// CSV of the reads: `round,index,epc,time`, and `uri` last when decoding is on. One line per
// read; failed rounds have no line (the command reports them on stderr).
#pragma once

#include "reads/read_sink.h"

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
    void round(const Round& r) override;
    bool ok() const override { return !out_.fail(); }

private:
    std::ostream& out_;
    bool withUri_;
};

} // namespace vq::reads
