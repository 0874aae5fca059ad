#include "read_point.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace vq::epcis {

namespace {

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// RFC 3986's reserved characters, which a URI carries as they are.
bool reserved(unsigned char c) {
    return std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

void appendEncoded(std::string& out, std::string_view text, bool keepSlash) {
    static const char* const kHex = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c) || (keepSlash && c == '/')) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

} // namespace

std::string readerReadPoint(std::string_view host, std::string_view device) {
    std::string out = "urn:vq-uhf:reader:";
    appendEncoded(out, host.empty() ? std::string_view("localhost") : host, false);
    out += ':';
    appendEncoded(out, device, true);
    return out;
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

std::optional<std::string> readPointError(std::string_view text) {
    const auto colon = text.find(':');
    if (text.empty())
        return std::string("a read point is a URI, not empty text");
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::string("a read point is a URI that starts with a scheme (urn:, https:)");
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::string("the scheme of a read point has letters, digits, +, - and . only");
    }
    if (colon + 1 == text.size())
        return std::string("a read point names something after its scheme");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return std::string("a % in a read point starts two hex digits");
            continue;
        }
        if (!unreserved(c) && !reserved(c))
            return "a read point URI cannot carry the character at position " +
                   std::to_string(i + 1) + " (spaces and controls are percent-encoded: %20)";
    }
    return std::nullopt;
}

} // namespace vq::epcis
