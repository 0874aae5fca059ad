#include "password.h"

#include "base/printable.h"
#include "base/secret_file.h"

namespace vq::mqtt {

PasswordResult resolvePassword(const std::optional<std::string>& passwordFile,
                               const char* envValue) {
    PasswordResult r;
    if (passwordFile) {
        base::SecretLine file = base::readSecretLine(*passwordFile, "the MQTT password file");
        r.error = std::move(file.error);
        r.warning = std::move(file.warning);
        if (file.line && file.line->empty()) {
            r.error = "the MQTT password file " + base::quoted(*passwordFile) + " is empty";
        } else if (file.line) {
            r.password = std::move(file.line);
        }
        r.ok = r.error.empty();
        if (!r.ok) {
            r.warning.clear();
        }
        return r;
    }
    r.ok = true;
    if (envValue && *envValue) {
        r.password = std::string(envValue);
    }
    return r;
}

} // namespace vq::mqtt
