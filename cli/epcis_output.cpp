#include "epcis_output.h"

#include "epcis/object_event.h"

#include <iostream>

namespace vq::cli {

EpcisOutput::EpcisOutput(std::unique_ptr<epcis::DocumentWriter> writer, std::string readPoint)
    : writer_(std::move(writer)), readPoint_(std::move(readPoint)) {}

void EpcisOutput::events(std::span<const reads::TagEvent> events) {
    for (const reads::TagEvent& e : events) {
        // A run that ends is no tag leaving the dock: its "end" departures stay out, so that the
        // next run's arrivals do not follow a departure that never happened.
        if (failed_ || e.kind == reads::EventKind::Interval || e.reason == reads::DepartReason::End)
            continue;
        const std::string uri = epcis::epcUriOfHex(e.epc);
        const epcis::ObjectEvent event = e.kind == reads::EventKind::Arrived
                                             ? epcis::arrival(e.firstSeen, uri, readPoint_)
                                             : epcis::departure(e.time, uri, readPoint_);
        if (!writer_->append(event)) {
            // The file keeps the document it was; reading goes on for the other outputs.
            std::cerr << "vq-uhf: " << writer_->error() << " (no more EPCIS events this run)\n";
            failed_ = true;
        }
    }
}

bool EpcisOutput::finish() {
    if (!writer_->close() && !failed_) {
        std::cerr << "vq-uhf: " << writer_->error() << "\n";
        failed_ = true;
    }
    return !failed_;
}

} // namespace vq::cli
