/*
 * Keeps the record of which journal has claimed which serials, so that two runs do not give out
 * one EPC. serialRanges() turns a template, a start and a count into ranges of equally long digit
 * strings, and overlap() compares two of them. takeRanges() checks such ranges against those of
 * other journals and records the missing ones; giveBackRanges() removes a journal's. Both hold the
 * lock from before the read until after the file is replaced, so neither can overwrite a change
 * another process made in between.
 */
#include "commission/ledger.h"

#include "base/printable.h"
#include "commission/json_line.h"
#include "gs1/epc_uri.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vq::commission {

namespace {

namespace fs = std::filesystem;

std::string named(const std::string& path) {
    return "the ledger " + base::quoted(path);
}

// Reads errno, so it must run before any cleanup such as close() or unlink(), which could change
// it.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Pads but never cuts: 7 at width 3 gives "007", 1234 at width 3 stays "1234", and width 0 means
// no padding.
std::string digitsOf(std::uint64_t n, std::size_t width) {
    std::string d = std::to_string(n);
    if (d.size() < width) {
        d.insert(0, width - d.size(), '0');
    }
    return d;
}

// Fits 64 bits up to 19 digits; serialRanges() asks for no more.
std::uint64_t powerOfTen(std::size_t digits) {
    std::uint64_t p = 1;
    for (std::size_t i = 0; i < digits; ++i) {
        p *= 10;
    }
    return p;
}

struct Entry {
    std::string journal;
    SerialRange range;
};

// The lock on FILE.lock while the ledger is read and replaced; released when destroyed.
class LedgerLock {
public:
    // The lock is on a file of its own because the ledger is replaced by rename: a lock on the
    // ledger would stay with the old file while the next process opened the new one.
    explicit LedgerLock(const std::string& ledger) {
        const std::string path = ledger + ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error_ = systemError("cannot open " + base::quoted(path));
            return;
        }
        // The zeroed start and length cover the whole file. F_SETLKW waits for another process to
        // finish, and a signal that interrupts the wait only starts it again.
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        int rc = 0;
        do {
            rc = ::fcntl(fd_, F_SETLKW, &l);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            error_ = systemError("cannot lock " + base::quoted(path));
        }
    }
    ~LedgerLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    LedgerLock(const LedgerLock&) = delete;
    LedgerLock& operator=(const LedgerLock&) = delete;
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

// Returns nothing on success and the reason on failure. A missing ledger counts as an empty one,
// since the first claim creates it.
std::optional<std::string> readEntries(const std::string& path, std::vector<Entry>& entries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::nullopt
                               : std::optional(systemError("cannot read " + named(path)));
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const std::string error = systemError("cannot read " + named(path));
            ::close(fd);
            return error;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++lineNumber;
        const auto o = JsonObject::parse(std::string_view(text).substr(at, end - at));
        const std::string* journal = o ? o->text("journal") : nullptr;
        const std::string* key = o ? o->text("key") : nullptr;
        const std::string* from = o ? o->text("from") : nullptr;
        const std::string* to = o ? o->text("to") : nullptr;
        // A line that cannot be understood stops everything, because skipping it would make its
        // serials look free. Both ends need the same length as they are compared as text. An empty
        // line is refused too.
        if (journal == nullptr || key == nullptr || from == nullptr || to == nullptr ||
            from->size() != to->size()) {
            return named(path) + " is damaged: line " + std::to_string(lineNumber) +
                   " is no range; look at it by hand";
        }
        entries.push_back({*journal, {*key, *from, *to}});
        at = end + 1;
    }
    return std::nullopt;
}

// Written beside it, synced, and renamed over it: the ledger is whole, old or new, whatever
// stops the run meanwhile.
std::optional<std::string> replaceEntries(const std::string& path,
                                          const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& e : entries) {
        JsonObject o;
        o.addText("journal", e.journal)
            .addText("key", e.range.key)
            .addText("from", e.range.from)
            .addText("to", e.range.to);
        text += o.line() + "\n";
    }
    // In the same folder, so that the rename stays within one file system; the process number
    // keeps the names of two processes apart.
    const std::string temporary = path + ".new" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return systemError("cannot write " + named(path));
    }
    std::size_t written = 0;
    // write() may take only part of the text, so the loop goes on from what was written.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const std::string error = systemError("cannot write " + named(path));
            ::close(fd);
            ::unlink(temporary.c_str());
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    // The order matters: the data is synced before the rename, or a power cut could leave the
    // ledger's name on a file whose contents never reached the disk. If a step fails, the old
    // ledger stays in place.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string error = systemError("cannot write " + named(path));
        ::unlink(temporary.c_str());
        return error;
    }
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    // Syncs the folder so that the rename itself survives a power cut. The new ledger is already
    // in place, so a failure here is not reported.
    if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return std::nullopt;
}

} // namespace

// Only the first serial is encoded; the others follow by counting, so start + count - 1 must fit
// 64 bits. The result is empty when the start has no EPC, the EPC is raw or count is 0.
std::vector<SerialRange> serialRanges(const gs1::SerialTemplate& tmpl, std::uint64_t start,
                                      std::uint64_t count) {
    const gs1::EncodeResult first = tmpl.epc(start);
    const gs1::DecodedEpc decoded = gs1::decode(first.epc);
    if (!first.ok() || decoded.scheme == gs1::Scheme::Raw || count == 0) {
        return {};
    }
    // The item: the scheme and every field but the serial's.
    std::string key(gs1::identityName(decoded.scheme));
    std::string_view serialField;
    for (std::size_t i = 0; i < decoded.fieldCount; ++i) {
        if (gs1::fieldName(decoded.scheme, i) == tmpl.fieldName()) {
            serialField = decoded.field(i);
        } else {
            key += (i == 0 ? ":" : ".") + std::string(decoded.field(i));
        }
    }
    // What the template puts before the serial: its digits at the end count as the serial's
    // first digits, so that "1{serial}" and "{serial}" padded one digit more meet.
    const std::string ownDigits = digitsOf(start, tmpl.width());
    std::string before(serialField.substr(0, serialField.size() - ownDigits.size()));
    std::size_t digitsFrom = before.size();
    while (digitsFrom > 0 && before[digitsFrom - 1] >= '0' && before[digitsFrom - 1] <= '9') {
        --digitsFrom;
    }
    const std::string head = before.substr(0, digitsFrom);
    const std::string lead = before.substr(digitsFrom);
    const std::uint64_t last = start + (count - 1);
    // The digit count is part of the key, so only strings of one length are compared, and for
    // those text order is number order. "1{serial}" at width 3 from 5 and "{serial}" at width 4
    // from 1005 both begin at "1005" with the same key.
    const auto range = [&](std::uint64_t from, std::uint64_t to, std::size_t width) {
        const std::string f = lead + digitsOf(from, width);
        return SerialRange{key + "|" + head + "|" + std::to_string(f.size()), f,
                           lead + digitsOf(to, width)};
    };
    if (tmpl.width() != 0) {
        return {range(start, last, tmpl.width())};
    }
    // Unpadded: one range for each number of digits.
    std::vector<SerialRange> ranges;
    // Start 95 and count 10 reach 104, which gives 95 to 99 and then 100 to 104.
    for (std::size_t digits = std::to_string(start).size(); digits <= std::to_string(last).size();
         ++digits) {
        // One digit starts at 0, as powerOfTen(0) is 1 and would leave out serial 0. At 20 digits
        // the upper end is the largest 64-bit number, since 10^20 does not fit.
        const std::uint64_t low = digits == 1 ? 0 : powerOfTen(digits - 1);
        const std::uint64_t high = digits >= 20 ? UINT64_MAX : powerOfTen(digits) - 1;
        ranges.push_back(range(std::max(start, low), std::min(last, high), 0));
    }
    return ranges;
}

// Both ends belong to a range, so "100" to "199" and "199" to "250" overlap.
bool overlap(const SerialRange& a, const SerialRange& b) {
    return a.key == b.key && a.from.size() == b.from.size() && !(a.to < b.from) && !(b.to < a.from);
}

// A variable that is empty or holds a relative path is passed over. The folder is created here,
// but not the ledger. On failure the path is empty and *error says why.
std::string defaultLedgerPath(std::string* error) {
    fs::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        base = fs::path(home) / ".local" / "state";
    } else {
        *error = "no ledger: neither XDG_STATE_HOME nor HOME names a folder; give --ledger FILE";
        return {};
    }
    const fs::path dir = base / "vq-uhf";
    std::error_code ec;
    // The result is judged by `ec` alone: create_directories() also returns false when the folder
    // is already there.
    fs::create_directories(dir, ec);
    if (ec) {
        *error = "cannot make the folder of the ledger " + base::quoted(dir.string()) + ": " +
                 ec.message();
        return {};
    }
    return (dir / "ledger.jsonl").string();
}

// Relative, absolute and linked names of one journal give the same id, and the host name tells
// equal paths on two machines apart. weakly_canonical also takes a path whose file does not exist
// yet.
std::string journalId(const std::string& journalPath) {
    char host[256] = {};
    // One byte is held back so that a name cut to fit still ends in a zero.
    if (::gethostname(host, sizeof host - 1) != 0) {
        host[0] = 0;
    }
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(journalPath, ec), ec);
    if (ec) {
        path = journalPath;
    }
    return std::string(host) + ":" + path.string();
}

// Takes all the ranges or none: new ones are gathered first and written in one replacement, so a
// conflict at the last range leaves the file as it was. With allowOverlap the ranges are still
// recorded.
Taken takeRanges(const std::string& ledgerPath, const std::string& journal,
                 const std::vector<SerialRange>& ranges, bool allowOverlap) {
    Taken t;
    const LedgerLock lock(ledgerPath);
    if (!lock.error().empty()) {
        t.error = lock.error();
        return t;
    }
    std::vector<Entry> entries;
    if (const auto why = readEntries(ledgerPath, entries)) {
        t.error = *why;
        return t;
    }
    std::vector<Entry> adding;
    for (const SerialRange& r : ranges) {
        bool held = false;
        for (const Entry& e : entries) {
            // A journal never conflicts with itself. A range it already holds must match exactly
            // to count as held, so repeating a call with the same ranges adds nothing.
            if (e.journal == journal) {
                held = held || e.range == r;
            } else if (overlap(e.range, r) && !allowOverlap) {
                t.error = "its serials overlap those of the journal " + base::quoted(e.journal) +
                          " (" + e.range.from + " to " + e.range.to + " of the same item) in " +
                          named(ledgerPath) +
                          ": two tags would get one EPC; choose other serials, or add "
                          "--allow-overlap if that journal gave none of them";
                return t;
            }
        }
        if (!held) {
            adding.push_back({journal, r});
        }
    }
    // When everything was held already the file is not rewritten and `added` stays false, which
    // tells an old claim from a new one.
    if (!adding.empty()) {
        entries.insert(entries.end(), adding.begin(), adding.end());
        if (const auto why = replaceEntries(ledgerPath, entries)) {
            t.error = *why;
            return t;
        }
        t.added = true;
    }
    t.ok = true;
    return t;
}

// Removes every range of the journal, including those from earlier calls, after which another
// journal can take the same serials. A journal with no ranges is no error: the remaining entries
// are written back unchanged.
std::optional<std::string> giveBackRanges(const std::string& ledgerPath,
                                          const std::string& journal) {
    const LedgerLock lock(ledgerPath);
    if (!lock.error().empty()) {
        return lock.error();
    }
    std::vector<Entry> entries;
    if (auto why = readEntries(ledgerPath, entries)) {
        return why;
    }
    std::erase_if(entries, [&](const Entry& e) { return e.journal == journal; });
    return replaceEntries(ledgerPath, entries);
}

} // namespace vq::commission
