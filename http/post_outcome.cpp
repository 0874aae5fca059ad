#include "post_outcome.h"

namespace vq::http {

Outcome outcomeOf(const PostResult& result) {
    const long s = result.status;
    if (s >= 200 && s < 300)
        return Outcome::Delivered;
    if (s == 0 || s >= 500 || s == 408 || s == 429)
        return Outcome::Retry;
    return Outcome::Refused;
}

std::string statusText(long status) {
    struct Phrase {
        long status;
        const char* text;
    };
    static constexpr Phrase kPhrases[] = {
        {301, "Moved Permanently"},
        {302, "Found"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Content Too Large"},
        {415, "Unsupported Media Type"},
        {422, "Unprocessable Content"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    std::string text = "HTTP " + std::to_string(status);
    for (const Phrase& p : kPhrases) {
        if (p.status == status)
            return text + " " + p.text;
    }
    return text;
}

} // namespace vq::http
