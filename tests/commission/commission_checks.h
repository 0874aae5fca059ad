// What the commissioning tests read back: the simulator's dump, the journal, the EPC of a
// serial.
#pragma once

#include "commission/event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vq::test {

struct DumpedTag {
    std::string tid;
    std::string epc;
    std::string accessPassword;
    std::string locks; // the "locks" object as written
};

// Every line of a dump; a line that is not a tag fails the test.
std::vector<DumpedTag> readDump(const std::string& path);
// Every event of a journal; a line that is no event fails the test.
std::vector<commission::Event> readJournal(const std::string& path);
std::string epcOfSerial(const std::string& tagTemplate, std::uint64_t serial);

} // namespace vq::test
