// The simulator's tags as JSON lines, for a test or a person to see afterwards what became of
// every tag (vq-uhf-sim --dump, docs/simulator.md names the fields).
#pragma once

#include "sim/model/gen2_tag.h"

#include <string>

namespace vq::sim {

// {"tid":"…","epc":"…","pc":"3000","kill_password":"…","access_password":"…",
//  "locks":{"kill":"unlocked",…},"user":"…","killed":false,"read_protected":false}, in the
// words of a scenario file
std::string dumpLine(const Gen2Tag& tag);

} // namespace vq::sim
