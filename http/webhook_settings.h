// The webhook publisher's settings as a command line gives them, checked before the reader's
// port opens, so a setting that cannot work ends the program before anything is read.
#pragma once

#include "curl_transport.h"
#include "webhook_publisher.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace vq::http {

struct WebhookArgs {
    std::string url;
    std::optional<std::string> caFile;
    std::optional<std::string> tokenFile;
    std::size_t batch = 100;
    std::chrono::milliseconds linger{1000};
    std::size_t queue = 100000;
    std::chrono::milliseconds drain{5000};
};

struct WebhookSettings {
    bool ok = false;
    CurlSettings transport;     // with the token; never logged
    PublisherOptions publisher; // without report
    std::string error;
    std::string warning; // for the operator when the settings work but one is unsafe
};

WebhookSettings webhookSettings(const WebhookArgs& args);

} // namespace vq::http
