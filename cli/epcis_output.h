// The EPCIS document of `vq-uhf inventory --epcis FILE`: one ObjectEvent (OBSERVE) per tag
// event, bizStep arriving when a tag arrives and departing when it departs, with the same
// readPoint; interval summaries are no business events and stay out. docs/epcis.md says what
// each field holds.
#pragma once

#include "epcis/document_writer.h"
#include "reads/event_sinks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vq::cli {

class EpcisOutput : public reads::EventConsumer {
public:
    // writer: opened before the port (a file that cannot be written ends the command first);
    // readPoint: the reader's URI (epcis::readerReadPoint, or --epcis-read-point).
    EpcisOutput(std::unique_ptr<epcis::DocumentWriter> writer, std::string readPoint);

    void events(std::span<const reads::TagEvent> events) override;
    bool ok() const override { return !failed_; }
    // Syncs and closes the file; false when the file failed at any point (said on stderr once).
    bool finish();
    std::uint64_t appended() const { return writer_->appended(); }

private:
    std::unique_ptr<epcis::DocumentWriter> writer_;
    std::string readPoint_;
    bool failed_ = false;
};

} // namespace vq::cli
