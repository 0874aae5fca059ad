// The plain text of `vq-uhf inventory`: a line per round, the EPCs indented below it, and after
// more than one round the distinct tags with their read counts. Failed rounds write nothing
// here: the command reports them on stderr.
#pragma once

#include "reads/read_sink.h"

#include <ostream>

namespace vq::reads {

class TextSink : public ReadSink {
public:
    explicit TextSink(std::ostream& out) : out_(out) {}
    void round(const Round& r) override;
    void finish(const Snapshot& last) override;
    bool ok() const override { return !out_.fail(); }

private:
    std::ostream& out_;
};

} // namespace vq::reads
