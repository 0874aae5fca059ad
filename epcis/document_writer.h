// An EPCIS 2.0 document written as events happen. After every append the file is a whole,
// valid EPCISDocument: each event is written over the closing brackets together with new ones
// in one write, so a run that is killed leaves every event it wrote and a file that parses.
// A file this writer made is continued by a later run (the events of both in one document);
// any other existing file is refused, never overwritten.
#pragma once

#include "object_event.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vq::epcis {

inline constexpr const char* kContext =
    "https://ref.gs1.org/standards/epcis/2.0.0/epcis-context.jsonld";

class DocumentWriter {
public:
    struct Opened {
        std::unique_ptr<DocumentWriter> writer; // null when error is set
        std::string error;                      // names the file
    };
    // Creates the file with an empty event list dated creation, or continues the document a
    // DocumentWriter made there. The file is locked against a second writer.
    static Opened open(const std::string& path, std::chrono::system_clock::time_point creation);
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // Appends one event. False when the file could not take it (error() says why); the file
    // then holds the document as it was before.
    bool append(const ObjectEvent& event);
    // Syncs the file to disk and closes it; false when that failed. Later appends fail.
    bool close();

    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    std::uint64_t appended() const { return appended_; } // by this writer
    bool continued() const { return continued_; }        // the file held a document already

private:
    DocumentWriter(std::string path, int fd, std::uint64_t end, bool hasEvents, bool continued);
    bool writeAt(const std::string& text, std::uint64_t at);

    std::string path_;
    int fd_;
    std::uint64_t end_; // where the closing brackets start
    bool hasEvents_;
    bool continued_;
    std::uint64_t appended_ = 0;
    std::string error_;
};

} // namespace vq::epcis
