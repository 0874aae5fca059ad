// How the webhook publisher posts a batch: libcurl in the program, a scripted fake in the tests
// of the queue, batching and back-off.
#pragma once

#include "post_outcome.h"

#include <chrono>
#include <string>

namespace vq::http {

class Transport {
public:
    virtual ~Transport() = default;
    // POSTs body (one JSON array) and waits at most timeout for the answer. Called from the
    // publisher's thread only.
    virtual PostResult post(const std::string& body, std::chrono::milliseconds timeout) = 0;
};

} // namespace vq::http
