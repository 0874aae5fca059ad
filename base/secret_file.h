// Passwords come from files, never from the command line (every user of the machine can read
// that). Every program reads such a file by the same rules, so that a device, a FIFO or a huge
// file named by mistake is refused at once instead of read without end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vq::base {

// A secret file holds one line; anything bigger is not one.
inline constexpr std::size_t kMaxSecretFileBytes = 4096;

struct SecretLine {
    std::optional<std::string> line; // set when the file could be read
    std::string error;               // names the file, never its content
    std::string warning;             // set when other users can read the file
};

// The first line of the regular file at path, of at most kMaxSecretFileBytes (a trailing "\n"
// or "\r\n" is not part of it); a file holding a NUL byte anywhere is refused. `named` says what
// the file is in messages ("the MQTT password file"); the path is added, quoted.
SecretLine readSecretLine(const std::string& path, const std::string& named);

} // namespace vq::base
