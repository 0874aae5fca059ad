// How long the webhook publisher waits before it posts a batch again after a failure: doubling
// from the first wait up to the longest, back to the first after a success.
#pragma once

#include <chrono>

namespace vq::http {

class Backoff {
public:
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // The wait before the next attempt after one more failure in a row.
    std::chrono::milliseconds failed();
    void succeeded() { next_ = first_; }

private:
    std::chrono::milliseconds first_, longest_, next_;
};

} // namespace vq::http
