#include "reads/line_output.h"

#include <algorithm>

namespace vq::reads {

std::size_t StreamLines::write(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
    return out_ ? text.size() : 0;
}

std::size_t linesWithin(std::span<const std::size_t> lineEnds, std::size_t arrived) {
    return static_cast<std::size_t>(std::ranges::upper_bound(lineEnds, arrived) - lineEnds.begin());
}

} // namespace vq::reads
