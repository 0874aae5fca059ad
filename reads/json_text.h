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

// {"time":"…","round":1,"index":1,"epc":"…","uri":"…","port":3,"device":"/dev/ttyUSB2","com":3}
// ("uri" only when decoding is on; "device" null when not known; "com" the older name of
// "port", kept for the scripts and stored streams that use it), appended to out, with the
// read's time already written as isoUtc() writes it: the reads of a round share their time,
// and a busy reader gives thousands of reads a second.
// ,"port":61,"device":"/dev/ttyUSB0" (device null when not known): where a read or event came
// from, as every JSON output names it.
void appendPort(std::string& out, int com, std::string_view device);
void appendReadObject(std::string& out, const TagRead& read, std::string_view isoTime, bool withUri,
                      std::string_view device);

// {"time":"…","round":7,"result":"0x30","text":"…","detail":"…","port":3,"device":"…",
// "error":"0x30","com":3}: "detail" only when the driver explained the failure; "error" and
// "com" the older names of "result" and "port".
std::string failedRoundObject(const Round& round);

} // namespace vq::reads
