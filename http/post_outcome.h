// What one POST of a batch came to, and what the publisher does about it.
#pragma once

#include <string>

namespace vq::http {

// The server's answer: status 0 means there was none (no connection, a timeout, a TLS failure),
// and error says why.
struct PostResult {
    long status = 0;
    std::string error;
    // The kind of failure without an answer (libcurl's result code): the words of error change
    // from one attempt to the next ("after 10001 ms"), the kind does not.
    int cause = 0;
};

enum class Outcome {
    Delivered, // 2xx
    Refused,   // the server will not take this batch however often it is sent
    Retry,     // no answer, 5xx, 408 Request Timeout, 429 Too Many Requests
};

// 2xx delivers; 5xx, 408, 429 and no answer are passing trouble and retried; any other status
// (4xx, and 1xx or 3xx, as redirects are not followed) refuses the batch.
Outcome outcomeOf(const PostResult& result);

// "HTTP 503 Service Unavailable", "HTTP 499": the status with its reason phrase when it is a
// common one.
std::string statusText(long status);

} // namespace vq::http
