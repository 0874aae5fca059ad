#include "document_writer.h"

#include "base/printable.h"
#include "reads/iso_time.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vq::epcis {

namespace {

constexpr std::string_view kTrailer = "\n]}}\n";

std::string header(std::chrono::system_clock::time_point creation) {
    return std::string("{\"@context\":[\"") + kContext +
           "\"],\"type\":\"EPCISDocument\",\"schemaVersion\":\"2.0\",\"creationDate\":\"" +
           reads::isoUtc(creation) + "\",\"epcisBody\":{\"eventList\":[";
}

// The start every document of this writer has, whatever its creation date.
constexpr std::string_view kHeaderStart = "{\"@context\":[\"";

bool readAt(int fd, std::string& out, std::uint64_t at) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

DocumentWriter::Opened DocumentWriter::open(const std::string& path,
                                            std::chrono::system_clock::time_point creation) {
    Opened r;
    const std::string named = "the EPCIS file " + base::quoted(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        r.error = "cannot open " + named + ": " + std::strerror(errno);
        return r;
    }
    const auto fail = [&](std::string why) {
        ::close(fd);
        r.error = std::move(why);
        return std::move(r);
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fail("cannot read " + named + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(named + " is not a regular file");
    // Two writers would write their events over each other's.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(named + " is being written by another program");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0) {
        const std::string start = header(creation);
        auto* w = new DocumentWriter(path, fd, start.size(), false, false);
        r.writer.reset(w);
        if (!w->writeAt(start + std::string(kTrailer), 0)) {
            r.error = w->error();
            r.writer.reset();
        }
        return r;
    }
    // An existing file is continued only when it is a document this writer closed brackets on.
    std::string head(std::min<std::uint64_t>(size, kHeaderStart.size()), '\0');
    std::string tail(std::min<std::uint64_t>(size, kTrailer.size() + 1), '\0');
    if (!readAt(fd, head, 0) || !readAt(fd, tail, size - tail.size()))
        return fail("cannot read " + named + ": " + std::strerror(errno));
    if (head != kHeaderStart || tail.size() != kTrailer.size() + 1 ||
        std::string_view(tail).substr(1) != kTrailer)
        return fail(named + " exists and is not an EPCIS document written by vq-uhf (or was cut "
                            "short): give a new file name");
    const bool hasEvents = tail[0] != '[';
    r.writer.reset(new DocumentWriter(path, fd, size - kTrailer.size(), hasEvents, true));
    return r;
}

DocumentWriter::DocumentWriter(std::string path, int fd, std::uint64_t end, bool hasEvents,
                               bool continued)
    : path_(std::move(path)), fd_(fd), end_(end), hasEvents_(hasEvents), continued_(continued) {}

DocumentWriter::~DocumentWriter() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool DocumentWriter::writeAt(const std::string& text, std::uint64_t at) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = "cannot write the EPCIS file " + base::quoted(path_) + ": " +
                     std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool DocumentWriter::append(const ObjectEvent& event) {
    if (fd_ < 0) {
        error_ = "the EPCIS file " + base::quoted(path_) + " is closed";
        return false;
    }
    std::string text = hasEvents_ ? ",\n" : "\n";
    text += eventJson(event);
    const std::uint64_t newEnd = end_ + text.size();
    text += kTrailer;
    if (!writeAt(text, end_)) {
        // A part written (a full disk) goes, and the brackets are put back: the file stays the
        // document it was.
        const std::string why = error_;
        if (ftruncate(fd_, static_cast<off_t>(end_)) == 0)
            writeAt(std::string(kTrailer), end_);
        error_ = why;
        return false;
    }
    end_ = newEnd;
    hasEvents_ = true;
    ++appended_;
    return true;
}

bool DocumentWriter::close() {
    if (fd_ < 0)
        return error_.empty();
    bool ok = true;
    if (fsync(fd_) != 0) {
        error_ = "cannot sync the EPCIS file " + base::quoted(path_) + ": " + std::strerror(errno);
        ok = false;
    }
    ::close(fd_);
    fd_ = -1;
    return ok;
}

} // namespace vq::epcis
