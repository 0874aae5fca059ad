// The JSON objects of reads and failed rounds: one line each in a JSON-lines output, one message
// each for a publisher. Field names and types are documented in docs/reads.md.
#pragma once

#include "reads/read_event.h"

#include <string>
#include <string_view>

namespace vq::reads {

// `text` as a JSON string, quotes included. Control characters are escaped, and bytes that are
// not valid UTF-8 become U+FFFD, so every line parses whatever a driver message contains.
std::string jsonString(std::string_view text);
void appendJsonString(std::string& out, std::string_view text);

// {"time":"…","round":1,"index":1,"epc":"…","com":3} and "uri" last when decoding is on,
// appended to out, with the read's time already written as isoUtc() writes it: the reads of a
// round share their time, and a busy reader gives thousands of reads a second.
void appendReadObject(std::string& out, const TagRead& read, std::string_view isoTime,
                      bool withUri);

// {"time":"…","round":7,"error":"0x30","text":"…","com":3} and "detail" last when the driver
// explained the failure.
std::string failedRoundObject(const Round& round);

} // namespace vq::reads
