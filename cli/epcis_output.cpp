#include "epcis_output.h"

#include "epcis/object_event.h"

#include <iostream>

namespace vq::cli {

EpcisOutput::EpcisOutput(std::unique_ptr<epcis::DocumentWriter> writer, std::string readPoint)
    : writer_(std::move(writer)), readPoint_(std::move(readPoint)) {}

std::size_t EpcisOutput::round(const reads::Round& r) {
    for (const reads::TagRead& read : r.reads) {
        if (failed_ || !seen_.insert(read.epc).second)
            continue;
        if (!writer_->append(epcis::arrival(read.time, epcis::epcUriOfHex(read.epc), readPoint_))) {
            // The file keeps the document it was; reading goes on for the other outputs.
            std::cerr << "vq-uhf: " << writer_->error() << " (no more EPCIS events this run)\n";
            failed_ = true;
        }
    }
    return r.reads.size();
}

bool EpcisOutput::finish() {
    if (!writer_->close() && !failed_) {
        std::cerr << "vq-uhf: " << writer_->error() << "\n";
        failed_ = true;
    }
    return !failed_;
}

} // namespace vq::cli
