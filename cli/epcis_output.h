// The EPCIS document of `vq-uhf inventory --epcis FILE`: for now one ObjectEvent (OBSERVE,
// bizStep arriving) per tag, at its first read in the run; every read would be far too many
// events for a repository. docs/epcis.md says what each field holds.
#pragma once

#include "epcis/document_writer.h"
#include "reads/read_sink.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace vq::cli {

class EpcisOutput : public reads::ReadSink {
public:
    // writer: opened before the port (a file that cannot be written ends the command first);
    // readPoint: the reader's URI (epcis::readerReadPoint, or --epcis-read-point).
    EpcisOutput(std::unique_ptr<epcis::DocumentWriter> writer, std::string readPoint);

    std::size_t round(const reads::Round& r) override;
    // Syncs and closes the file; false when the file failed at any point (said on stderr once).
    bool finish();
    std::uint64_t events() const { return writer_->appended(); }

private:
    std::unique_ptr<epcis::DocumentWriter> writer_;
    std::string readPoint_;
    std::unordered_set<std::string> seen_;
    bool failed_ = false;
};

} // namespace vq::cli
