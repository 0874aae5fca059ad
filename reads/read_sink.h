// A consumer of the read stream: an output format, a publisher.
#pragma once

#include "reads/read_counters.h"
#include "reads/read_event.h"

#include <cstddef>

namespace vq::reads {

class ReadSink {
public:
    virtual ~ReadSink() = default;
    // One round, failed or not. A sink that writes somewhere makes the round visible there
    // before it returns (a pipe or `tail -f` sees it at once). Returns how many of the round's
    // reads it took: all of them, unless its output failed or gave up on the round's last lines
    // (see LineOutput); the stream counts only the reads every sink took.
    virtual std::size_t round(const Round& r) = 0;
    // The stream ended, for any reason; `last` holds every tag.
    virtual void finish(const Snapshot& last) { (void)last; }
    // False once the sink could not deliver what it was given (a full disk, a closed pipe).
    virtual bool ok() const { return true; }
};

} // namespace vq::reads
