// The access password a commissioning run writes into each tag and locks with. It comes only
// from a file, never from the command line (every user of the machine can read that), and is
// never written to the journal or a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vq::commission {

struct PasswordFile {
    std::optional<std::uint32_t> password;
    std::string error;   // names the file, never its content
    std::string warning; // set when other users can read the file
};

// The first line of the file, read by base::readSecretLine's rules: 8 hex digits, not 00000000,
// which locks nothing.
PasswordFile readAccessPasswordFile(const std::string& path);
// The kill password of --kill-password-file, by the same rules (00000000 kills nothing).
PasswordFile readKillPasswordFile(const std::string& path);

} // namespace vq::commission
