#include "backoff.h"

#include <algorithm>

namespace vq::http {

Backoff::Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(std::max(first, std::chrono::milliseconds(1))), longest_(std::max(longest, first_)),
      next_(first_) {}

std::chrono::milliseconds Backoff::failed() {
    const auto wait = next_;
    next_ = std::min(next_ * 2, longest_);
    return wait;
}

} // namespace vq::http
