#include "password.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vq::mqtt {

PasswordResult resolvePassword(const std::optional<std::string>& passwordFile,
                               const char* envValue) {
    PasswordResult r;
    if (passwordFile) {
        std::ifstream in(*passwordFile, std::ios::binary);
        if (!in) {
            r.error = "cannot read the MQTT password file '" + *passwordFile +
                      "': " + std::strerror(errno);
            return r;
        }
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            r.error = "the MQTT password file '" + *passwordFile + "' is empty";
            return r;
        }
        r.ok = true;
        r.password = std::move(line);
        return r;
    }
    r.ok = true;
    if (envValue && *envValue)
        r.password = std::string(envValue);
    return r;
}

} // namespace vq::mqtt
