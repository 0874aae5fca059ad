/*
 * Writes text to a stream, and does the arithmetic of whole lines: how much to hand over next, and
 * how many lines a partial write delivered.
 */
#include "reads/line_output.h"

#include <algorithm>
#include <climits>

namespace vq::reads {

std::size_t StreamLines::write(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
    return out_ ? text.size() : 0;
}

std::size_t nextWrite(std::string_view text) {
    std::size_t fits = 0;
    // end is the position of the newline itself: with a PIPE_BUF of 4096, one at 4095 still fits.
    for (std::size_t end = text.find('\n'); end != std::string_view::npos && end < PIPE_BUF;
         end = text.find('\n', end + 1)) {
        fits = end + 1;
    }
    if (fits > 0) {
        return fits;
    }
    const std::size_t firstEnd = text.find('\n');
    return firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
}

std::size_t linesWithin(std::span<const std::size_t> lineEnds, std::size_t arrived) {
    // A line that ends exactly at arrived counts: ends 10, 20, 30 with 20 arrived give 2.
    return static_cast<std::size_t>(std::ranges::upper_bound(lineEnds, arrived) - lineEnds.begin());
}

} // namespace vq::reads
