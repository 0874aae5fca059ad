#include "log/UHFReader_Head.h"

#include "protocol/codes.h"
#include "protocol/hex.h"

namespace vq {

std::string ReturnCodeText(std::uint8_t code) {
    return proto::statusText(code);
}

std::string TagErrorCodeText(std::uint8_t code) {
    return proto::tagErrorText(code);
}

std::string getStr(const std::uint8_t* bytes, std::int32_t count) {
    if (bytes == nullptr || count <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

std::string getHexStr(std::string_view text) {
    return proto::toHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::size_t getCharStr(std::string_view hex, std::uint8_t* buf, std::size_t bufSize) {
    if (buf == nullptr)
        return 0;
    const std::size_t pairs = hex.size() / 2;
    std::size_t stored = 0;
    while (stored < pairs && stored < bufSize) {
        const int high = proto::hexDigitValue(hex[2 * stored]);
        const int low = proto::hexDigitValue(hex[2 * stored + 1]);
        if (high < 0 || low < 0)
            break;
        buf[stored] = static_cast<std::uint8_t>(high * 16 + low);
        ++stored;
    }
    return stored;
}

std::string ZeroPadInt(std::int32_t value, std::int32_t width) {
    std::string text = std::to_string(value);
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

std::string cmdReportText(std::uint8_t result, std::int32_t tagError) {
    if (result == 0)
        return {};
    std::string report =
        "Command Response=0x" + proto::hexDigits(result) + "(" + ReturnCodeText(result) + ")";
    if (tagError != -1) {
        report += "\r\nErrorCode=0x" + proto::hexDigits(static_cast<std::uint32_t>(tagError)) +
                  "(" + TagErrorCodeText(static_cast<std::uint8_t>(tagError & 0xFF)) + ")";
    }
    return report;
}

std::string cmdLogLine(std::string_view hhmmss, std::string_view caption, std::uint8_t result,
                       std::int32_t tagError) {
    std::string line(hhmmss);
    if (result != 0) {
        line += cmdReportText(result, tagError);
    } else {
        line += '"';
        line.append(caption);
        line += "\"successfully";
    }
    return line;
}

} // namespace vq
