#include "log/UHFReader_Head.h"

#include "log/hex_digit.h"
#include "protocol/hex.h"

#include <array>
#include <cstdio>

namespace vq {

namespace {

struct CodeText {
    std::uint8_t code;
    const char* text;
};

constexpr CodeText kReturnCodeTexts[] = {
    {0x01, "Return before Inventory finished"},
    {0x02, "the Inventory-scan-time overflow"},
    {0x03, "More Data"},
    {0x04, "Reader module MCU is Full"},
    {0x05, "Access Password Error"},
    {0x09, "Destroy Password Error"},
    {0x0A, "Destroy Password Error Cannot be Zero"},
    {0x0B, "Tag Not Support the command"},
    {0x0C, "Use the commmand,Access Password Cannot be Zero"},
    {0x0D, "Tag is protected,cannot set it again"},
    {0x0E, "Tag is unprotected,no need to reset it"},
    {0x10, "There is some locked bytes,write fail"},
    {0x11, "can not lock it"},
    {0x12, "is locked,cannot lock it again"},
    {0x13, "Parameter Save Fail,Can Use Before Power"},
    {0x14, "Cannot adjust"},
    {0x15, "Return before Inventory finished"},
    {0x16, "Inventory-Scan-Time overflow"},
    {0x17, "More Data"},
    {0x18, "Reader module MCU is full"},
    {0x19, "Not Support Command Or AccessPassword Cannot be Zero"},
    {0x30, "Communication error"},
    {0x31, "CRC checksummat error"},
    {0x32, "Return data length error"},
    {0x33, "Communication busy"},
    {0x34, "Busy,command is being executed"},
    {0x35, "ComPort Opened"},
    {0x36, "ComPort Closed"},
    {0x37, "Invalid Handle"},
    {0x38, "Invalid Port"},
    {0xEE, "Return command error"},
    {0xFA, "Get Tag,Poor Communication,Inoperable"},
    {0xFB, "No Tag Operable"},
    {0xFC, "Tag Return ErrorCode"},
    {0xFD, "Command length wrong"},
    {0xFE, "Illegal command"},
    {0xFF, "Parameter Error"},
};

constexpr CodeText kTagErrorCodeTexts[] = {
    {0x00, "Other error"},
    {0x03, "Memory out or pc not support"},
    {0x04, "Memory Locked and unwritable"},
    {0x0B, "No Power,memory write operation cannot be executed"},
    {0x0F, "Not Special Error,tag not support special errorcode"},
};

// Upper-case hex of the value's two's-complement bits, at least two digits.
std::string hexAtLeastTwo(std::uint32_t value) {
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "%02X", static_cast<unsigned>(value));
    return buf.data();
}

template <std::size_t N> std::string lookUp(const CodeText (&table)[N], std::uint8_t code) {
    for (const auto& entry : table)
        if (entry.code == code)
            return entry.text;
    return {};
}

} // namespace

std::string ReturnCodeText(std::uint8_t code) {
    return lookUp(kReturnCodeTexts, code);
}

std::string TagErrorCodeText(std::uint8_t code) {
    return lookUp(kTagErrorCodeTexts, code);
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
        const int high = detail::hexDigitValue(hex[2 * stored]);
        const int low = detail::hexDigitValue(hex[2 * stored + 1]);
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
        "Command Response=0x" + hexAtLeastTwo(result) + "(" + ReturnCodeText(result) + ")";
    if (tagError != -1) {
        report += "\r\nErrorCode=0x" + hexAtLeastTwo(static_cast<std::uint32_t>(tagError)) + "(" +
                  TagErrorCodeText(static_cast<std::uint8_t>(tagError & 0xFF)) + ")";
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
