// A tag event as each output writes it, with the same fields in each (docs/reads.md):
//   JSON  {"id":"…","event":"departed","time":"…","epc":"…","com":3,"device":"/dev/ttyUSB0",
//          "first_seen":"…","last_seen":"…","reads":17,"reason":"absent","uri":"…"}
//   CSV   id,event,time,epc,com,device,first_seen,last_seen,reads,reason[,uri]
//   text  <time> departed <epc> [<uri>] com=3 device=… first_seen=… last_seen=… reads=17
//         reason=absent id=…
// The JSON object is the one message of an event for every sink that sends events one by one or
// in a batch (MQTT, a webhook's array).
#pragma once

#include "reads/tag_event.h"

#include <string>

namespace vq::reads {

// The JSON object of an event, without a line end. "device" is left out when it is not known,
// "reason" on all but departures, "uri" unless withUri.
void appendEventJson(std::string& out, const TagEvent& e, bool withUri);
std::string eventJson(const TagEvent& e, bool withUri);

// The CSV header line (with its line end) and one line per event.
std::string eventCsvHeader(bool withUri);
void appendEventCsv(std::string& out, const TagEvent& e, bool withUri);

// One line of the text output, with its line end.
void appendEventText(std::string& out, const TagEvent& e, bool withUri);

} // namespace vq::reads
