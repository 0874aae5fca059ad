#include "epcis_output.h"

#include "epcis/read_point.h"

#include <chrono>
#include <iostream>

namespace vq::cli {

std::unique_ptr<EpcisOutput> EpcisOutput::open(const std::string& file) {
    auto opened = epcis::DocumentWriter::open(file, std::chrono::system_clock::now());
    if (!opened.writer) {
        std::cerr << "vq-uhf: --epcis: " << opened.error << "\n";
        return nullptr;
    }
    return std::unique_ptr<EpcisOutput>(new EpcisOutput(std::move(opened.writer)));
}

void EpcisOutput::setReadPoint(const Options& o, const std::string& where) {
    readPoint_ = !o.epcisReadPoint.empty() ? o.epcisReadPoint
                                           : epcis::readerReadPoint(epcis::hostName(), where);
}

std::string EpcisOutput::readerName(const std::string& device, int com) {
    return device != "?" ? device : "COM" + std::to_string(com);
}

void EpcisOutput::append(const epcis::ObjectEvent& event) {
    if (failed_)
        return;
    if (!writer_->append(event)) {
        // The file keeps the document it was; the command goes on for its other outputs.
        std::cerr << "vq-uhf: " << writer_->error() << " (no more EPCIS events this run)\n";
        failed_ = true;
    }
}

void EpcisOutput::events(std::span<const reads::TagEvent> events) {
    for (const reads::TagEvent& e : events) {
        // A run that ends is no tag leaving the dock: its "end" departures stay out, so that the
        // next run's arrivals do not follow a departure that never happened.
        if (e.kind == reads::EventKind::Interval || e.reason == reads::DepartReason::End)
            continue;
        const std::string uri = epcis::epcUriOfHex(e.epc);
        append(e.kind == reads::EventKind::Arrived ? epcis::arrival(e.firstSeen, uri, readPoint_)
                                                   : epcis::departure(e.time, uri, readPoint_));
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
