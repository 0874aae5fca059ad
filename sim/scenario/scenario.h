// Scenario files: a JSON description of the reader and the tags in its field. The interface is
// plain std; the parsing behind it uses Qt Core's JSON support.
#pragma once

#include "sim/model/reader.h"

#include <string>
#include <variant>

namespace vq::sim {

struct Scenario {
    ReaderParams reader;
    Population population;
};

// The scenario, or a message "<field>: <what is wrong>" that names the offending field
// (e.g. "gen2[2].tid: not a hexadecimal text").
std::variant<Scenario, std::string> parseScenario(const std::string& json);

// As parseScenario, for a file; a file that cannot be read gives "<path>: <reason>".
std::variant<Scenario, std::string> loadScenarioFile(const std::string& path);

} // namespace vq::sim
