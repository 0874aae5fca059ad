#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Texts for the driver's result codes and the tags' error codes, the report line every reader
// operation ends with, and the small byte/hex-text conversions the handlers share. Qt-free.
namespace vq {

// Text of a driver result code; the empty text for codes without one.
std::string ReturnCodeText(std::uint8_t code);

// Text of the error code a tag answered with; the empty text for codes without one.
std::string TagErrorCodeText(std::uint8_t code);

// count characters, character i carrying the code of byte i (0..255); empty for count <= 0.
std::string getStr(const std::uint8_t* bytes, std::int32_t count);

// Two upper-case hex digits per character of text, in order.
std::string getHexStr(std::string_view text);

// Stores byte i from the hex digits 2i and 2i+1 of hex (a trailing odd digit is ignored). Stops
// quietly at the first pair that is not two hex digits and never writes past bufSize; bytes
// after the last one stored keep their value. Returns the number of bytes stored.
std::size_t getCharStr(std::string_view hex, std::uint8_t* buf, std::size_t bufSize);

// Decimal text of value with "0" put in front while it is shorter than width (-5, 3 -> "0-5").
std::string ZeroPadInt(std::int32_t value, std::int32_t width);

// The report of a failed operation: "Command Response=0xFB(No Tag Operable)", and, when the tag
// answered with an error (tagError != -1), "\r\nErrorCode=0x04(Memory Locked and unwritable)".
// Empty for result 0.
std::string cmdReportText(std::uint8_t result, std::int32_t tagError);

// The status line of an operation: the time, then the report for a failure or
// "\"<caption>\"successfully" for a success.
std::string cmdLogLine(std::string_view hhmmss, std::string_view caption, std::uint8_t result,
                       std::int32_t tagError);

// True when AddCmdLog has to show the report in the "Error Information" box.
inline bool cmdReportNeedsBox(std::uint8_t result, std::int32_t tagError) {
    return result != 0 && tagError != -1;
}

} // namespace vq
