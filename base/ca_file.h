// A CA file names the authorities TLS trusts. Every publisher checks it the same way before its
// first connection, so that a wrong file is found out at start and not at the first handshake.
#pragma once

#include <optional>
#include <string>

namespace vq::base {

// Why the file at path cannot give TLS a certificate to trust (not readable, not a regular
// file, too big, empty, no PEM certificate block), naming the file; nothing when it can.
std::optional<std::string> caFileError(const std::string& path);

} // namespace vq::base
