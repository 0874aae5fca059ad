#include "curl_transport.h"

#include "base/version.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace vq::http {

namespace {

// The server's answer body is not used; reading it keeps the connection reusable.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

curl_slist* append(curl_slist* list, const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next)
        curl_slist_free_all(list);
    return next;
}

} // namespace

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransport::CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {
    initCurlOnce();
    curl_slist* headers = append(nullptr, "Content-Type: application/json");
    // Batches are posted at once instead of waiting for a "100 Continue" first.
    if (headers)
        headers = append(headers, "Expect:");
    if (headers && settings_.token)
        headers = append(headers, "Authorization: Bearer " + *settings_.token);
    headers_ = headers;

    CURL* c = curl_easy_init();
    curl_ = c;
    if (!c)
        return;
    curl_easy_setopt(c, CURLOPT_URL, settings_.url.text.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_USERAGENT, (std::string("vq-uhf/") + kVersion).c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    if (settings_.url.tls && !settings_.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
}

CurlTransport::~CurlTransport() {
    if (curl_)
        curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

PostResult CurlTransport::post(const std::string& body, std::chrono::milliseconds timeout) {
    PostResult r;
    auto* c = static_cast<CURL*>(curl_);
    if (!c || !headers_) {
        r.error = "cannot set up libcurl";
        return r;
    }
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<long long>(timeout.count(), 1)));
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK) {
        r.error = error[0] ? error : curl_easy_strerror(rc);
        r.cause = static_cast<int>(rc);
        return r;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    return r;
}

} // namespace vq::http
