/*
 * Keeps the journal as an append-only file of event lines that one run at a time holds under a
 * file lock. Opening it replays the lines to a visitor, or collects them, and changes nothing on
 * disk; the first append creates the file or cuts off a torn last line, then starts the Syncer.
 * Append writes a line and returns, the Syncer's thread brings it to disk, and sync waits for
 * that. A caller that needs a line to be durable must call append and then sync. After a failed
 * write or sync the journal stays broken and takes no more lines.
 */
#include "commission/journal.h"

#include "base/printable.h"
#include "commission/json_line.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vq::commission {

namespace {

// Reads errno, so it has to run before another call can overwrite it.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string named(const std::string& path) {
    return "the journal " + base::quoted(path);
}

// The directory entry of a new file is on disk only once its directory is synced.
bool syncDirectoryOf(const std::string& path, std::string* error) {
    // A bare file name such as "run.jsonl" has no parent path; its folder is the current one.
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = systemError("syncing the folder of " + named(path));
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    ::close(fd);
    return true;
}

// Appends to `out`, which may hold part of the file when this fails. A read broken off by a signal
// is tried again; only a read of 0 bytes is the end.
bool readAll(int fd, std::string& out, std::string* error) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *error = systemError("reading");
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Every line of `text` (complete lines only) as an event.
bool eventsOf(const std::string& text, const std::string& path, std::vector<Event>& events,
              std::string* error) {
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Found each time, because the caller has cut the text after its last line feed. With an
        // unfinished line at the end this would be npos.
        const std::size_t end = text.find('\n', at);
        const std::string_view line(text.data() + at, end - at);
        ++lineNumber;
        auto event = eventFromJsonLine(line);
        if (const auto* why = std::get_if<std::string>(&event)) {
            *error = named(path) + " is damaged or no journal: line " + std::to_string(lineNumber) +
                     ": " + *why;
            return false;
        }
        events.push_back(std::move(std::get<Event>(event)));
        at = end + 1;
    }
    return true;
}

} // namespace

// Syncs the file on a thread of its own, so that the run's reader calls go on meanwhile.
class Journal::Syncer {
public:
    Syncer(int fd, std::function<void(std::uint64_t)> hook)
        : fd_(fd), hook_(std::move(hook)), thread_([this] { loop(); }) {}
    // The flag is set under the mutex, so the thread cannot miss it between testing its condition
    // and going to sleep. The join lasts until lines still waiting are synced, so the descriptor
    // must stay open until this returns.
    ~Syncer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Syncer(const Syncer&) = delete;
    Syncer& operator=(const Syncer&) = delete;

    void appended() {
        {
            std::lock_guard lock(mutex_);
            ++appended_;
        }
        // The thread and the callers of wait() sleep on the same condition variable; waking just
        // one could wake the wrong one.
        changed_.notify_all();
    }
    // Empty once every line appended so far is on disk; else why it is not.
    std::string wait() {
        std::unique_lock lock(mutex_);
        // Fixed on entry: lines appended later do not prolong this wait.
        const std::uint64_t target = appended_;
        changed_.wait(lock, [&] { return synced_ >= target || !error_.empty(); });
        return error_;
    }
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || appended_ > synced_; });
            // A stop with lines still waiting does not end the loop: with 5 appended and 3 synced
            // it goes round once more. After an error it ends at the next wake-up.
            if (appended_ == synced_ || !error_.empty()) {
                return; // stopping, with every line on disk (or none more to come)
            }
            // Taken before the fsync, which is only sure to cover lines written before it began.
            // If appended_ goes from 7 to 9 meanwhile, synced_ becomes 7 and the next round covers
            // 8 and 9. One fsync may serve several lines.
            const std::uint64_t target = appended_;
            // Released during the fsync, so that append can go on counting lines while the disk is
            // busy.
            lock.unlock();
            int rc = 0;
            do {
                rc = ::fsync(fd_);
            } while (rc != 0 && errno == EINTR);
            // Saved at once, as later calls may change errno.
            const int savedErrno = errno;
            // Runs on this thread, without the mutex and before synced_ moves, so wait() returns
            // for these lines only after the hook has. An exception leaving the hook would end the
            // process.
            if (rc == 0 && hook_) {
                hook_(target);
            }
            lock.lock();
            if (rc != 0) {
                error_ = std::string("cannot sync it to disk: ") + std::strerror(savedErrno);
            }
            // Moves on after a failed fsync too, so synced_ alone proves nothing: wait() also
            // returns error_, which is never cleared.
            synced_ = target;
            changed_.notify_all();
        }
    }

    int fd_;
    std::function<void(std::uint64_t)> hook_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t appended_ = 0;
    std::uint64_t synced_ = 0;
    bool stop_ = false;
    std::string error_;
    // Declared last because members are initialised in this order: the mutex, the counters and the
    // flag must exist before loop() runs.
    std::thread thread_;
};

Journal::Journal() = default;

std::variant<Journal, std::string> Journal::open(const std::string& path, const Visitor& visit) {
    Journal j;
    j.path_ = path;
    if (path.empty()) {
        return std::string("the journal needs a file name");
    }
    // An existing file is only read here: it is checked whole, and by the caller against the
    // run, before a byte of it changes. A missing one is created by the first append, so that
    // a run refused or failing before it has anything to say leaves no file behind.
    j.fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    // Only a missing file leads to creation. The folder is checked now, so that a bad path is
    // refused before the run starts and not at its first append.
    if (j.fd_ < 0 && errno == ENOENT) {
        std::filesystem::path dir = std::filesystem::path(path).parent_path();
        if (dir.empty()) {
            dir = ".";
        }
        struct stat ds {};
        if (::stat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) {
            // stat may have succeeded on something that is no folder, leaving errno without a
            // meaning for the message.
            errno = ENOENT;
            return systemError("cannot open " + named(path));
        }
        if (::access(dir.c_str(), W_OK | X_OK) != 0) {
            return systemError("cannot create " + named(path));
        }
        // fd_ stays negative from here until readyToAppend creates the file.
        j.created_ = true;
        return j;
    }
    if (j.fd_ < 0) {
        return systemError("cannot open " + named(path));
    }
    struct stat st {};
    if (::fstat(j.fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        return named(path) + " is not a regular file";
    }
    // Taken before reading, so no other run that takes this lock can add lines during the replay.
    // It does not block: a second run is told at once. Closing the descriptor releases it, so a
    // refused open leaves no lock behind.
    if (::flock(j.fd_, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? named(path) + " is in use by another run"
                                    : systemError("cannot lock " + named(path));
    }
    // Read in pieces and handed on line by line: a journal of a million tags is never held
    // whole.
    const Visitor collect = [&j](Event&& e, std::size_t) -> std::optional<std::string> {
        j.events_.push_back(std::move(e));
        return std::nullopt;
    };
    const Visitor& take = visit ? visit : collect;
    std::string pending;
    std::vector<char> buffer(1 << 20);
    FlatObject scratch;
    Event event;
    // The file offset just past the last line feed seen so far.
    off_t complete = 0;
    for (;;) {
        const ssize_t n = ::read(j.fd_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return systemError("reading") + " " + named(path);
        }
        if (n == 0) {
            break;
        }
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t at = 0;
        // A line may be split between two reads. With "a\nbc" pending, "a" is handed on, 2 bytes
        // count as complete and "bc" stays; when "d\n" arrives, the next line is "bcd".
        for (std::size_t end; (end = pending.find('\n', at)) != std::string::npos; at = end + 1) {
            ++j.lines_;
            if (auto why = eventFromJsonLine(std::string_view(pending).substr(at, end - at),
                                             scratch, event)) {
                return named(path) + " is damaged or no journal: line " + std::to_string(j.lines_) +
                       ": " + *why;
            }
            // The visitor may move the strings out; the next parse assigns or clears each field.
            // What it returns ends the opening, and the text goes to the caller unchanged.
            if (auto why = take(std::move(event), j.lines_)) {
                return *why;
            }
        }
        complete += static_cast<off_t>(at);
        pending.erase(0, at);
    }
    // The last line without its line end: an append that a crash cut short. Its step never
    // began, since a step waits for its line to be synced. It is cut off only when the run
    // appends its first line, once everything else was found in order.
    if (!pending.empty()) {
        // With 120 bytes in the file and the last line feed at offset 99, this is 100 and the note
        // speaks of 20 bytes.
        j.cutAt_ = complete;
        j.note_ = named(path) + ": its last line was cut short (" + std::to_string(pending.size()) +
                  " bytes, an append a crash interrupted) and is dropped";
    }
    return j;
}

// Takes no lock, so it can read the journal of a run in progress.
std::variant<std::vector<Event>, std::string> Journal::read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return systemError("cannot open " + named(path));
    }
    std::string text;
    std::string error;
    const bool ok = readAll(fd, text, &error);
    ::close(fd);
    if (!ok) {
        return error + " " + named(path);
    }
    // A line being appended, or cut short by a crash: not an event yet.
    text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::vector<Event> events;
    if (!eventsOf(text, path, events, &error)) {
        return error;
    }
    return events;
}

bool Journal::readyToAppend(std::string* error) {
    // The Syncer exists only once the file is ready, so it serves as the mark for that.
    if (syncer_) {
        return true;
    }
    if (broken_) {
        return false;
    }
    broken_ = true; // until it is ready
    if (created_) {
        // O_EXCL makes this fail when the file has appeared since open() found none: its lines
        // were never checked against this run.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            *error = errno == EEXIST ? named(path_) + " was created by another run meanwhile"
                                     : systemError("cannot create " + named(path_));
            return false;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            *error = systemError("cannot lock " + named(path_));
            return false;
        }
        if (!syncDirectoryOf(path_, error)) {
            return false;
        }
    } else if (cutAt_ >= 0) {
        // The cut is synced before anything is appended. Without it, O_APPEND would put the new
        // line right behind the torn one, and the two would read as one damaged line.
        if (::ftruncate(fd_, cutAt_) != 0 || ::fsync(fd_) != 0) {
            *error = systemError("cannot cut the unfinished last line off " + named(path_));
            return false;
        }
        cutAt_ = -1;
    }
    broken_ = false;
    // Gets a copy of the hook as it is now: one set after the first append has no effect on this
    // Syncer.
    syncer_ = std::make_unique<Syncer>(fd_, syncHook_);
    return true;
}

// The source's descriptor becomes -1, so its destructor does not close the file. The Syncer holds
// the descriptor and no pointer to the Journal, so its thread runs on undisturbed by the move.
Journal::Journal(Journal&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), created_(other.created_),
      broken_(other.broken_), cutAt_(other.cutAt_), lines_(other.lines_),
      events_(std::move(other.events_)), note_(std::move(other.note_)),
      syncHook_(std::move(other.syncHook_)), syncer_(std::move(other.syncer_)) {}

Journal& Journal::operator=(Journal&& other) noexcept {
    if (this != &other) {
        // Before the close: the old thread may still have lines to sync through that descriptor.
        syncer_.reset();
        if (fd_ >= 0) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        created_ = other.created_;
        broken_ = other.broken_;
        cutAt_ = other.cutAt_;
        lines_ = other.lines_;
        syncHook_ = std::move(other.syncHook_);
        events_ = std::move(other.events_);
        note_ = std::move(other.note_);
        syncer_ = std::move(other.syncer_);
    }
    return *this;
}

Journal::~Journal() {
    syncer_.reset(); // syncs what is left first
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool Journal::append(const Event& event, std::string* error) {
    if (!syncer_ && !broken_ && !readyToAppend(error)) {
        return false;
    }
    // A sync that failed in the background shows up here, at the next append, even if the caller
    // never called sync().
    if (!broken_ && syncer_) {
        if (const std::string why = syncer_->error(); !why.empty()) {
            broken_ = true;
            *error = named(path_) + ": " + why;
            return false;
        }
    }
    if (broken_ || fd_ < 0 || !syncer_) {
        *error = named(path_) + " could not be written before: nothing more is appended";
        return false;
    }
    const std::string line = toJsonLine(event) + "\n";
    std::size_t written = 0;
    // write may take only part of the line: after 80 of 120 bytes the next round writes the other
    // 40.
    while (written < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Part of the line may be in the file already, and another line after it would run
            // into it; hence no retry later.
            broken_ = true;
            *error = systemError("cannot write " + named(path_));
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Counted only once the whole line is written, so no sync target includes half a line.
    syncer_->appended();
    return true;
}

bool Journal::sync(std::string* error) {
    if (!syncer_) {
        if (!broken_) {
            return true; // nothing appended yet: nothing to sync
        }
        *error = named(path_) + " is not open";
        return false;
    }
    // Waits for the lines appended before this call; a sync error from earlier is returned as
    // well.
    if (const std::string why = syncer_->wait(); !why.empty()) {
        broken_ = true;
        *error = named(path_) + ": " + why;
        return false;
    }
    return true;
}

} // namespace vq::commission
