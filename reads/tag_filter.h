// Which tags the outputs and counters see: EPCs that start with one of the wanted prefixes or
// match one of the GS1 patterns (any of them; every tag when none is given), and start with
// none of the excluded prefixes. Applied to each read before anything counts it.
#pragma once

#include "gs1/epc_pattern.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::reads {

class TagFilter {
public:
    // A prefix of an EPC in hex digits (any case, any count of them), or what is wrong with it.
    static std::optional<std::string> prefixProblem(std::string_view hex);

    // The prefix must have passed prefixProblem().
    void include(std::string_view hexPrefix);
    void exclude(std::string_view hexPrefix);
    void match(gs1::EpcPattern pattern);

    // False when every tag passes.
    bool active() const { return !included_.empty() || !excluded_.empty() || !patterns_.empty(); }
    // epcHex: the EPC in upper-case hex, as the read stream has it.
    bool passes(std::string_view epcHex) const;

private:
    std::vector<std::string> included_, excluded_; // upper case
    std::vector<gs1::EpcPattern> patterns_;
};

} // namespace vq::reads
