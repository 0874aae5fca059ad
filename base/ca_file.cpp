/*
 * Tests a CA file from the cheapest check to the dearest, type, then size, then content, and
 * returns the first reason it fails as text for a message. The content test only looks for a PEM
 * header; it does not decode the block after it.
 */
#include "base/ca_file.h"

#include "base/printable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace vq::base {

namespace {

// The PEM headers under which a CA file can hold a certificate that TLS will trust.
constexpr std::string_view kCertificateHeaders[] = {"-----BEGIN CERTIFICATE-----",
                                                    "-----BEGIN TRUSTED CERTIFICATE-----",
                                                    "-----BEGIN X509 CERTIFICATE-----"};

// Far more than the system's whole bundle of authorities; a bigger file is not a CA file.
constexpr std::uintmax_t kMaxCaFileBytes = 16 << 20;

} // namespace

std::optional<std::string> caFileError(const std::string& path) {
    const std::string named = "the CA file " + base::quoted(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec)
        return "cannot read " + named + ": " + ec.message();
    // Must come before the open: opening a FIFO that has no writer would block.
    if (!std::filesystem::is_regular_file(status))
        return named + " is not a regular file";
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return "cannot read " + named + ": " + ec.message();
    // Bounds the buffer allocated below; 16 << 20 is 16777216 bytes, and a file of exactly that
    // size still passes.
    if (size > kMaxCaFileBytes)
        return named + " holds " + std::to_string(size) + " bytes, more than a CA file does";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + named + ": " + std::strerror(errno);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank since its size was taken gives a short read, which sets eof and fail but
    // not bad; the bytes that did arrive are then judged.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return "cannot read " + named;
    if (text.empty())
        return named + " is empty";
    const bool certificate = std::ranges::any_of(
        kCertificateHeaders, [&](std::string_view h) { return text.find(h) != std::string::npos; });
    if (!certificate)
        return named + " holds no certificate (no PEM block '" +
               std::string(kCertificateHeaders[0]) + "')";
    return std::nullopt;
}

} // namespace vq::base
