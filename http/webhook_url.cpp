#include "webhook_url.h"

#include "base/printable.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace vq::http {

namespace {

struct UrlHandle {
    CURLU* h = curl_url();
    ~UrlHandle() { curl_url_cleanup(h); }
};

// One part of the URL as libcurl parsed it; empty when absent.
std::string part(CURLU* h, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(h, which, &value, 0) != CURLUE_OK || !value)
        return {};
    std::string text(value);
    curl_free(value);
    return text;
}

bool hasPart(CURLU* h, CURLUPart which) {
    char* value = nullptr;
    const bool present = curl_url_get(h, which, &value, 0) == CURLUE_OK && value;
    curl_free(value);
    return present;
}

} // namespace

WebhookUrlResult parseWebhookUrl(std::string_view text) {
    WebhookUrlResult r;
    const std::string given(text);
    const auto scheme = given.find("://");
    if (scheme == std::string::npos) {
        r.error = "the URL " + base::quoted(given) + " has no scheme: give http:// or https://";
        return r;
    }
    const std::string name = given.substr(0, scheme);
    if (name != "http" && name != "https") {
        r.error = "the scheme " + base::quoted(name) + " is not http or https";
        return r;
    }
    const auto authorityEnd = given.find_first_of("/?#", scheme + 3);
    if (given.substr(scheme + 3, authorityEnd - (scheme + 3)).empty()) {
        r.error = "the URL " + base::quoted(given) + " has no host";
        return r;
    }
    UrlHandle url;
    if (!url.h) {
        r.error = "out of memory";
        return r;
    }
    // The user part is checked before any other so that an error message never repeats it.
    const auto rc = curl_url_set(url.h, CURLUPART_URL, given.c_str(), 0);
    const auto at = given.find('@', scheme + 3);
    if (at != std::string::npos && (authorityEnd == std::string::npos || at < authorityEnd)) {
        r.error = "the URL names a user or password: give the bearer token with "
                  "--http-token-file instead";
        return r;
    }
    if (rc != CURLUE_OK) {
        switch (rc) {
        case CURLUE_NO_HOST:
            r.error = "the URL " + base::quoted(given) + " has no host";
            break;
        case CURLUE_BAD_PORT_NUMBER:
            r.error = "the port of " + base::quoted(given) + " is not a number 1 to 65535";
            break;
        default:
            r.error = "the URL " + base::quoted(given) + " is not valid: " + curl_url_strerror(rc);
        }
        return r;
    }
    std::string host = part(url.h, CURLUPART_HOST);
    if (host.empty()) {
        r.error = "the URL " + base::quoted(given) + " has no host";
        return r;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (hasPart(url.h, CURLUPART_FRAGMENT)) {
        r.error = "the URL " + base::quoted(given) + " has a fragment (#...), which is never sent";
        return r;
    }
    r.url.tls = name == "https";
    r.url.host = host;
    r.url.port = r.url.tls ? 443 : 80;
    const std::string port = part(url.h, CURLUPART_PORT);
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            r.error = "the port of " + base::quoted(given) + " is not a number 1 to 65535";
            return r;
        }
        r.url.port = static_cast<std::uint16_t>(value);
    }
    r.url.text = given;
    r.ok = true;
    return r;
}

std::string endpointText(const WebhookUrl& url) {
    const bool v6 = url.host.find(':') != std::string::npos;
    return std::string(url.tls ? "https://" : "http://") + (v6 ? "[" : "") + url.host +
           (v6 ? "]" : "") + ":" + std::to_string(url.port);
}

bool isLoopback(const WebhookUrl& url) {
    return url.host == "localhost" || url.host == "::1" || url.host.rfind("127.", 0) == 0;
}

} // namespace vq::http
