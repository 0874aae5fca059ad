#include "broker_url.h"

#include "base/printable.h"

#include <algorithm>
#include <cctype>

namespace vq::mqtt {

namespace {

BrokerUrlResult failure(std::string message) {
    BrokerUrlResult r;
    r.error = std::move(message);
    return r;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// A host name as DNS has it: at most 253 characters (the 255 bytes of a name on the wire).
constexpr std::size_t kMaxHostLength = 253;

using base::quoted;

// An IPv6 address with a zone ("fe80::1%eth0", or "%25eth0" as RFC 6874 writes it in a URL)
// names a network interface of this machine; the zone is refused by name.
std::string zoneRefusal(std::string_view address) {
    const auto percent = address.find('%');
    std::string_view zone = address.substr(percent + 1);
    if (zone.starts_with("25") && zone.size() > 2)
        zone.remove_prefix(2);
    return "broker URL names the IPv6 zone " + quoted(zone) + " (" + quoted(address) +
           "): an address with a zone (an interface of this machine) is not supported; give a "
           "global address or a host name";
}

} // namespace

BrokerUrlResult parseBrokerUrl(std::string_view text) {
    const std::string usage = "expected mqtt://[user@]host[:port] or mqtts://[user@]host[:port]";
    BrokerUrl url;
    if (startsWithNoCase(text, "mqtts://")) {
        url.tls = true;
        text.remove_prefix(8);
    } else if (startsWithNoCase(text, "mqtt://")) {
        text.remove_prefix(7);
    } else {
        const auto sep = text.find("://");
        if (sep == std::string_view::npos)
            return failure("broker URL has no scheme: " + usage);
        return failure("broker URL scheme " + quoted(text.substr(0, sep)) +
                       " is not supported: " + usage);
    }
    url.port = url.tls ? kDefaultTlsPort : kDefaultPort;

    // A path, query or fragment has no meaning for a broker address; a topic goes in its own
    // option. A lone trailing slash is harmless.
    if (const auto end = text.find_first_of("/?#"); end != std::string_view::npos) {
        if (text.substr(end) != "/")
            return failure("broker URL must not have a path, query or fragment (the topic is "
                           "set with --mqtt-topic): " +
                           usage);
        text = text.substr(0, end);
    }

    if (const auto at = text.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = text.substr(0, at);
        // The text after ':' is a password: say that it was refused, never echo it.
        if (userInfo.find(':') != std::string_view::npos)
            return failure("broker URL must not contain a password; give it in the environment "
                           "variable VQ_UHF_MQTT_PASSWORD or with --mqtt-password-file");
        if (userInfo.empty())
            return failure("broker URL has an empty user name before '@'");
        if (userInfo.find('@') != std::string_view::npos)
            return failure("broker URL user name must not contain '@'");
        url.user = std::string(userInfo);
        text.remove_prefix(at + 1);
    }

    std::string_view portText;
    bool hasPort = false;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return failure("broker URL has an IPv6 address without its closing ']'");
        url.host = std::string(text.substr(1, close - 1));
        if (url.host.find('%') != std::string::npos)
            return failure(zoneRefusal(url.host));
        if (url.host.empty() ||
            url.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return failure("broker URL has an invalid IPv6 address " +
                           quoted("[" + url.host + "]"));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return failure("broker URL has unexpected text after ']'");
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        // Two colons or more: an IPv6 address without its brackets, whose last group would
        // otherwise be taken for the port.
        if (std::count(text.begin(), text.end(), ':') > 1) {
            if (text.find('%') != std::string_view::npos)
                return failure(zoneRefusal(text));
            return failure("broker URL host and port " + quoted(text) +
                           " hold more than one ':'; an IPv6 address goes in brackets: "
                           "mqtt://[address]:port");
        }
        const auto colon = text.find(':');
        std::string_view host = text.substr(0, colon);
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = text.substr(colon + 1);
        }
        if (host.empty())
            return failure("broker URL has an empty host: " + usage);
        if (host.size() > kMaxHostLength)
            return failure("broker URL host is " + std::to_string(host.size()) +
                           " characters long; a host name has at most " +
                           std::to_string(kMaxHostLength));
        if (!std::all_of(host.begin(), host.end(), isHostChar))
            return failure("broker URL host " + quoted(host) +
                           " contains characters a host name cannot have");
        url.host = std::string(host);
    }

    if (hasPort) {
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            return failure("broker URL port " + quoted(portText) +
                           " is not a number from 1 to 65535");
        const unsigned long value = std::stoul(std::string(portText));
        if (value < 1 || value > 65535)
            return failure("broker URL port " + quoted(portText) +
                           " is not a number from 1 to 65535");
        url.port = static_cast<std::uint16_t>(value);
    }

    BrokerUrlResult r;
    r.ok = true;
    r.url = std::move(url);
    return r;
}

std::string endpointText(const BrokerUrl& url) {
    const bool v6 = url.host.find(':') != std::string::npos;
    return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

} // namespace vq::mqtt
