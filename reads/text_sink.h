// The plain text of `vq-uhf inventory`: a line per round, the EPCs indented below it, and after
// more than one round the distinct tags with their read counts. Failed rounds write nothing
// here: the command reports them on stderr.
#pragma once

#include "reads/line_output.h"
#include "reads/read_sink.h"

#include <memory>
#include <ostream>

namespace vq::reads {

class TextSink : public ReadSink {
public:
    explicit TextSink(std::ostream& out)
        : owned_(std::make_unique<StreamLines>(out)), out_(*owned_) {}
    // out must outlive the sink.
    explicit TextSink(LineOutput& out) : out_(out) {}
    std::size_t round(const Round& r) override;
    void finish(const Snapshot& last) override;
    bool ok() const override { return out_.ok(); }

private:
    std::unique_ptr<LineOutput> owned_;
    LineOutput& out_;
};

} // namespace vq::reads
