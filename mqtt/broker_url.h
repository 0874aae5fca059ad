// Where the publisher connects: the broker address an operator writes as one URL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::mqtt {

struct BrokerUrl {
    bool tls = false;
    std::string user; // empty: no login
    std::string host; // without the brackets of an IPv6 literal
    std::uint16_t port = 0;
};

struct BrokerUrlResult {
    bool ok = false;
    BrokerUrl url;
    std::string error; // set when !ok; never repeats a password found in the text
};

inline constexpr std::uint16_t kDefaultPort = 1883;
inline constexpr std::uint16_t kDefaultTlsPort = 8883;

// Accepts mqtt://[user@]host[:port] and mqtts://...; a password in the URL is refused because a
// command line is visible to every user of the machine.
BrokerUrlResult parseBrokerUrl(std::string_view text);

// "host:port" with brackets around an IPv6 literal, for messages.
std::string endpointText(const BrokerUrl& url);

} // namespace vq::mqtt
