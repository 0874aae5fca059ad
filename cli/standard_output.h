// Standard output of every verb: std::cout writes through it. What a verb prints is held and
// written in whole lines, and the first write that fails is kept, so that the program ends with
// status 1 and says why on one line, whichever verb printed (a full disk, a closed pipe).
#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace vq::cli {

class StandardOutputBuffer : public std::streambuf {
public:
    explicit StandardOutputBuffer(int fd);

    // Why output was lost ("No space left on device"), or "" while none was.
    const std::string& failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes the first n bytes held; false when they did not all go out.
    bool writeOut(std::size_t n);

    int fd_;
    std::array<char, 16384> buffer_{};
    std::string failure_;
};

// Sends std::cout through one StandardOutputBuffer on descriptor 1 for the rest of the program,
// unbuffered on a terminal (a person sees each line as it is made, in order with standard
// error).
void takeStandardOutput();

// Flushes std::cout and, when output was lost and this was not yet said, says so on standard
// error: "vq-uhf: standard output: <why>". True when output was lost.
bool reportLostStandardOutput();

} // namespace vq::cli
