// The journal file of a commissioning run: JSON lines, appended and synced to disk one event at
// a time, so that whatever a crash, a kill or a power cut interrupts, every event whose append
// returned is on disk, and at most the last line is cut short.
//
// Opening creates the file (and syncs its directory, so the new name survives a power cut too),
// or reads back every event of an existing one; a last line without its line end is the append
// a crash cut short: it is dropped and cut off the file, and note() says so. Any other line that
// is not an event means the file is damaged or not a journal: opening refuses it. An open
// journal holds an exclusive lock (flock), so two runs never share one.
#pragma once

#include "commission/event.h"

#include <string>
#include <variant>
#include <vector>

namespace vq::commission {

class Journal {
public:
    // The journal, or why it cannot be used.
    static std::variant<Journal, std::string> open(const std::string& path);

    Journal(Journal&& other) noexcept;
    Journal& operator=(Journal&& other) noexcept;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    const std::string& path() const { return path_; }
    bool created() const { return created_; }
    // The events read back when it was opened.
    const std::vector<Event>& events() const { return events_; }
    // What opening had to mend (a line cut short), for the operator; empty when nothing.
    const std::string& note() const { return note_; }

    // Writes the event as one line and syncs the file; only then does the step it announces
    // begin. False, with the reason, when the line may not be on disk: the run must stop, and
    // nothing more is appended.
    bool append(const Event& event, std::string* error);

private:
    Journal() = default;

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool broken_ = false;
    std::vector<Event> events_;
    std::string note_;
};

} // namespace vq::commission
