// The publisher's settings as a command line gives them, checked before the reader's port
// opens, so a setting that cannot work ends the program before anything is read.
#pragma once

#include "publisher.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace vq::mqtt {

struct PublisherArgs {
    std::string url;
    std::optional<std::string> topic; // none: defaultReadsTopic of the opened port
    std::optional<std::string> caFile;
    std::optional<std::string> passwordFile;
    std::size_t queue = 100000;
    std::chrono::milliseconds drain{5000};
};

struct PublisherSettings {
    bool ok = false;
    PublisherOptions options; // readsTopic empty when args.topic was not given
    std::string error;
    std::string warning; // for the operator when the settings work but one is unsafe
};

// envPassword: the value of VQ_UHF_MQTT_PASSWORD (null when unset); it is only used when the URL
// names a user, while a password file without a user is an error.
PublisherSettings publisherSettings(const PublisherArgs& args, const char* envPassword);

} // namespace vq::mqtt
