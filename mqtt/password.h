// Where the broker password comes from. It never comes from the command line (every user of the
// machine can read that) and is never written to a message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vq::mqtt {

inline constexpr const char* kPasswordEnvVar = "VQ_UHF_MQTT_PASSWORD";

struct PasswordResult {
    bool ok = false;
    std::optional<std::string> password; // none: log in without one
    std::string error;
    std::string warning; // set when the file is readable by other users; never holds the password
};

// The first line of passwordFile when one is named (a trailing "\n" or "\r\n" is not part of
// the password), otherwise envValue (the environment variable's value, null when unset). The
// file is read by base::readSecretLine's rules.
PasswordResult resolvePassword(const std::optional<std::string>& passwordFile,
                               const char* envValue);

} // namespace vq::mqtt
