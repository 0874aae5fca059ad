// Where the webhook publisher posts: one http:// or https:// URL, checked before anything opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::http {

struct WebhookUrl {
    std::string text; // the URL as given, for the transport
    bool tls = false;
    std::string host; // without the brackets of an IPv6 literal
    std::uint16_t port = 0;
};

struct WebhookUrlResult {
    bool ok = false;
    WebhookUrl url;
    std::string error; // names the part at fault; never repeats a password found in the text
};

// Accepts http://host[:port][/path][?query] and https://...; refuses another scheme, a missing
// host, a port out of range and a user or password in the URL (a secret on the command line is
// visible to every user of the machine: the bearer token comes from a file).
WebhookUrlResult parseWebhookUrl(std::string_view text);

// "https://host:port", for messages: the path and query may carry a receiver's key, so they are
// never repeated.
std::string endpointText(const WebhookUrl& url);

// 127.0.0.1, ::1, localhost: a token sent there in the clear does not cross a network.
bool isLoopback(const WebhookUrl& url);

} // namespace vq::http
