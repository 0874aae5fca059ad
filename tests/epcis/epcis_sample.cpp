// Writes an EPCIS document with every kind of event vq-uhf makes (arrival, departure,
// commissioning; GS1 and raw EPCs; the reader's own read point and an SGLN) to the file named,
// for GS1's validator.
#include "epcis/document_writer.h"
#include "epcis/object_event.h"
#include "epcis/read_point.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace vq::epcis;
    if (argc != 2) {
        std::fprintf(stderr, "usage: epcis_sample FILE\n");
        return 2;
    }
    auto opened = DocumentWriter::open(argv[1], std::chrono::system_clock::now());
    if (!opened.writer) {
        std::fprintf(stderr, "epcis_sample: %s\n", opened.error.c_str());
        return 1;
    }
    const auto now = std::chrono::system_clock::now();
    const std::string reader = readerReadPoint(hostName(), "/dev/serial/by-id/usb-FTDI_A9XK2L");
    const std::string sgtin = epcUriOfHex("3074257BF7194E4000001A85");
    const std::string raw = epcUriOfHex("E2801160600002");
    bool ok = opened.writer->append(arrival(now, sgtin, reader)) &&
              opened.writer->append(arrival(now, raw, reader)) &&
              opened.writer->append(departure(now, sgtin, reader)) &&
              opened.writer->append(departure(now, raw, "urn:epc:id:sgln:0614141.00777.0")) &&
              opened.writer->append(commissioning(now, sgtin, reader));
    ok = opened.writer->close() && ok;
    if (!ok)
        std::fprintf(stderr, "epcis_sample: %s\n", opened.writer->error().c_str());
    return ok ? 0 : 1;
}
