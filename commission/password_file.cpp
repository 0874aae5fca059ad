/*
 * Turns the first line of a password file into a 32-bit number, or into an error that names the
 * file and the rule it broke. Both readers go through one helper, so the same checks hold for the
 * two passwords, and the warning is passed on only along with a password.
 */
#include "commission/password_file.h"

#include "base/printable.h"
#include "base/secret_file.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

namespace vq::commission {

namespace {

PasswordFile readPasswordFile(const std::string& path, const std::string& what) {
    PasswordFile r;
    base::SecretLine file = base::readSecretLine(path, what);
    if (!file.line) {
        r.error = std::move(file.error);
        return r;
    }
    const std::string name = what + " " + base::quoted(path);
    const auto bytes = proto::parseHex(*file.line);
    if (!bytes || bytes->size() != 4) {
        r.error = name + " does not start with a line of 8 hex digits";
    } else if (proto::passwordFromBytes(bytes->data()) == 0) {
        // The wording follows from `what`: a text with "kill" in it gets "kills nothing", any
        // other "locks nothing".
        r.error = name + " holds 00000000, which " +
                  (what.find("kill") != std::string::npos ? "kills nothing" : "locks nothing") +
                  ": choose another password";
    } else {
        r.password = proto::passwordFromBytes(bytes->data());
        r.warning = std::move(file.warning);
    }
    return r;
}

} // namespace

PasswordFile readAccessPasswordFile(const std::string& path) {
    return readPasswordFile(path, "the access password file");
}

PasswordFile readKillPasswordFile(const std::string& path) {
    return readPasswordFile(path, "the kill password file");
}

} // namespace vq::commission
