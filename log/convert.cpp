#include "log/convert.h"
#include "protocol/hex.h"

#include <limits>

namespace vq {

namespace {

std::string message(std::string_view text) {
    std::string m = "'";
    m.append(text);
    m += "' is not a valid integer value";
    return m;
}

} // namespace

ConvertError::ConvertError(std::string_view text)
    : std::runtime_error(message(text)), text_(text) {}

std::int32_t StrToInt(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        throw ConvertError(text);

    if (rest.front() == '$') {
        rest.remove_prefix(1);
        if (rest.empty())
            throw ConvertError(text);
        std::uint64_t value = 0;
        for (char c : rest) {
            const int d = proto::hexDigitValue(c);
            if (d < 0)
                throw ConvertError(text);
            value = value * 16 + static_cast<std::uint64_t>(d);
            if (value > std::numeric_limits<std::uint32_t>::max())
                throw ConvertError(text);
        }
        auto bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    // Accumulate as a negative number so that the lowest int32 value parses too.
    std::int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            throw ConvertError(text);
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw ConvertError(text);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throw ConvertError(text);
    return static_cast<std::int32_t>(value);
}

std::int32_t HexToInt(std::string_view hex) {
    std::string text = "$";
    text.append(hex);
    return StrToInt(text);
}

} // namespace vq
