// The EPCIS document of --epcis FILE, for inventory and commission alike: opened before the
// reader's port (a file that cannot be the document ends the command first), events appended
// as they happen, a file that fails said once while the command goes on. As a consumer of tag
// events it writes one ObjectEvent (OBSERVE) per arrival and departure, bizStep arriving or
// departing, with the same readPoint; interval summaries are no business events and stay out.
// docs/epcis.md says what each field holds.
#pragma once

#include "options.h"

#include "epcis/document_writer.h"
#include "epcis/object_event.h"
#include "reads/event_sinks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vq::cli {

class EpcisOutput : public reads::EventConsumer {
public:
    // The document of --epcis; nothing, said on stderr, when the file cannot be it.
    static std::unique_ptr<EpcisOutput> open(const std::string& file);

    // --epcis-read-point, or this host with `where` (the reader's device, or what stands for
    // it).
    void setReadPoint(const Options& o, const std::string& where);
    // What names a reader in the default read point: its device path, or COMn when the driver
    // knows none ("?").
    static std::string readerName(const std::string& device, int com);
    const std::string& readPoint() const { return readPoint_; }

    // Appends one event; after a failure nothing more is written.
    void append(const epcis::ObjectEvent& event);
    void events(std::span<const reads::TagEvent> events) override;
    bool ok() const override { return !failed_; }
    // Syncs and closes the file; false when the file failed at any point (said on stderr once).
    bool finish();
    std::uint64_t appended() const { return writer_->appended(); }

private:
    explicit EpcisOutput(std::unique_ptr<epcis::DocumentWriter> writer)
        : writer_(std::move(writer)) {}

    std::unique_ptr<epcis::DocumentWriter> writer_;
    std::string readPoint_;
    bool failed_ = false;
};

} // namespace vq::cli
