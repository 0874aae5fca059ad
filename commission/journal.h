// The journal file of a commissioning run: JSON lines, each written whole with one write() and
// synced to disk (fsync) by a thread of its own while the run goes on; sync() waits until every
// line so far is on disk. A run calls it before each step that changes a tag, so whatever a
// crash, a kill or a power cut interrupts, the line announcing a change is on disk before the
// change begins; a kill loses nothing written, a power cut at most lines after the last sync,
// none of which announces a change that began; and at most the last line is cut short.
//
// Opening reads back every event of an existing file and changes none of its bytes: the caller
// checks them against its run before the first append. A last line without its line end is the
// append a crash cut short: it is dropped, note() says so, and the first append cuts it off the
// file. Any other line that is not an event means the file is damaged or not a journal: opening
// refuses it. A missing file is created by the first append (and its directory synced, so the
// new name survives a power cut too): a run that ends before it appends leaves no file. An open
// journal holds an exclusive lock (flock), so two runs never share one.
#pragma once

#include "commission/event.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vq::commission {

class Journal {
public:
    // Takes each event read back with its line number; a text refuses the journal with it.
    using Visitor = std::function<std::optional<std::string>(Event&&, std::size_t line)>;

    // The journal, or why it cannot be used. Each event read back goes to `visit` as it is
    // read; without one, events() keeps them all.
    static std::variant<Journal, std::string> open(const std::string& path,
                                                   const Visitor& visit = {});
    // Every complete line's event, read without taking the journal (a run may be appending to
    // it), or why it cannot be read.
    static std::variant<std::vector<Event>, std::string> read(const std::string& path);

    Journal(Journal&& other) noexcept;
    Journal& operator=(Journal&& other) noexcept;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    const std::string& path() const { return path_; }
    // Whether the file did not exist when opened (it is created by the first append).
    bool created() const { return created_; }
    // The events read back when it was opened without a visitor.
    const std::vector<Event>& events() const { return events_; }
    // The number of whole lines it had when it was opened.
    std::size_t lines() const { return lines_; }
    // What opening had to mend (a line cut short), for the operator; empty when nothing.
    const std::string& note() const { return note_; }

    // Writes the event as one line; the file is synced in the background. False, with the
    // reason, when the line could not be written or an earlier sync failed: the run must stop,
    // and nothing more is appended.
    bool append(const Event& event, std::string* error);
    // Returns once every line appended so far is on disk; false, with the reason, when a sync
    // failed.
    bool sync(std::string* error);

    // Called on the sync thread after each fsync that succeeded, with the number of lines
    // appended so far that are now on disk; for tests of the order of syncs and tag calls. Set
    // before the first append.
    void setSyncHook(std::function<void(std::uint64_t)> hook) { syncHook_ = std::move(hook); }

private:
    class Syncer;
    Journal();
    // Creates the file, or cuts off a last line cut short, before the first line is appended.
    bool readyToAppend(std::string* error);

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool broken_ = false;
    off_t cutAt_ = -1; // where a last line cut short begins, until the first append cuts it
    std::size_t lines_ = 0;
    std::vector<Event> events_;
    std::string note_;
    std::function<void(std::uint64_t)> syncHook_;
    std::unique_ptr<Syncer> syncer_;
};

} // namespace vq::commission
