#include "webhook_settings.h"

#include "base/ca_file.h"
#include "base/printable.h"
#include "base/secret_file.h"

#include <algorithm>

namespace vq::http {

namespace {

// A token goes into a header line: visible ASCII only, so that it can neither end the line nor
// carry bytes a server would reject.
bool headerSafe(const std::string& token) {
    return std::ranges::all_of(token, [](char c) { return c > ' ' && c < 0x7F; });
}

} // namespace

WebhookSettings webhookSettings(const WebhookArgs& args) {
    WebhookSettings s;
    const auto url = parseWebhookUrl(args.url);
    if (!url.ok) {
        s.error = url.error;
        return s;
    }
    if (args.batch < 1) {
        s.error = "a batch holds at least one item";
        return s;
    }
    if (args.queue < 1) {
        s.error = "the queue must hold at least one item";
        return s;
    }
    s.transport.url = url.url;
    if (args.caFile) {
        if (!url.url.tls) {
            s.error = "a CA file is only used with an https:// URL";
            return s;
        }
        if (auto e = base::caFileError(*args.caFile)) {
            s.error = *e;
            return s;
        }
        s.transport.caFile = *args.caFile;
    }
    if (args.tokenFile) {
        base::SecretLine file = base::readSecretLine(*args.tokenFile, "the HTTP token file");
        if (!file.line) {
            s.error = file.error;
            return s;
        }
        const std::string named = "the HTTP token file " + base::quoted(*args.tokenFile);
        if (file.line->empty()) {
            s.error = named + " is empty";
            return s;
        }
        if (!headerSafe(*file.line)) {
            s.error = named + " holds a space or a character other than printable ASCII, which "
                              "a bearer token cannot carry";
            return s;
        }
        s.transport.token = std::move(file.line);
        s.warning = std::move(file.warning);
        if (!url.url.tls && !isLoopback(url.url)) {
            if (!s.warning.empty())
                s.warning += "\n";
            s.warning += "the bearer token crosses the network in the clear to " +
                         endpointText(url.url) + ": use https://";
        }
    }
    PublisherOptions& p = s.publisher;
    p.where = "webhook " + endpointText(url.url);
    p.batchMax = args.batch;
    p.linger = args.linger;
    p.queueCapacity = args.queue;
    p.drain = args.drain;
    s.ok = true;
    return s;
}

} // namespace vq::http
