// Where a text output of the reads goes: a stream (a file, a string in tests), or a program's
// standard output with rules of its own (cli/). Writes hand over whole lines, and a write that
// cannot go through stops at the end of a line where it can, so that each output can tell how
// many of its reads arrived.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <string_view>

namespace vq::reads {

class LineOutput {
public:
    virtual ~LineOutput() = default;
    // Writes text, made of whole lines, and returns how many of its bytes arrived: all of them,
    // or, when the output failed or gave up, fewer (the lines that arrived whole end there).
    virtual std::size_t write(std::string_view text) = 0;
    // False once a write did not arrive whole.
    virtual bool ok() const = 0;
};

// A stream, flushed after every write. A stream does not say how much of a failed write
// arrived, so such a write counts as none of it.
class StreamLines : public LineOutput {
public:
    explicit StreamLines(std::ostream& out) : out_(out) {}
    std::size_t write(std::string_view text) override;
    bool ok() const override { return !out_.fail(); }

private:
    std::ostream& out_;
};

// How much of text goes into the next write(2): as many whole lines as fit in PIPE_BUF bytes,
// which a pipe takes whole or not at all, so that a reader that stops reading (or a signal
// that interrupts the write) never leaves half a line in it; a longer first line, or text
// without a line end, alone.
std::size_t nextWrite(std::string_view text);

// How many of the lines that end at `lineEnds` (offsets just past their '\n', ascending) lie
// within the first `arrived` bytes.
std::size_t linesWithin(std::span<const std::size_t> lineEnds, std::size_t arrived);

} // namespace vq::reads
