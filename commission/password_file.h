// The access password a commissioning run writes into each tag and locks with. It comes only
// from a file, never from the command line (every user of the machine can read that), and is
// never written to the journal or a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vq::commission {

// The most a password file may hold: it is one line, and anything larger is not one.
inline constexpr std::size_t kMaxPasswordFileBytes = 4096;

struct PasswordFile {
    std::optional<std::uint32_t> password;
    std::string error; // names the file, never its content
};

// The first line of a regular file of at most kMaxPasswordFileBytes (a trailing "\n" or "\r\n"
// is not part of it): 8 hex digits, not 00000000, which locks nothing.
PasswordFile readAccessPasswordFile(const std::string& path);

} // namespace vq::commission
