// EPC pattern URIs of the GS1 EPC Tag Data Standard, which name a set of tags by their tag
// encoding and fields:
//   urn:epc:pat:sgtin-96:3.0614141.812345.*        every serial of one item
//   urn:epc:pat:sgtin-96:*.0614141.*.*             every item of one company
//   urn:epc:pat:gid-96:95100000.12345.[400-499]    a range of serials
// Each part after the encoding's name is the value as the tag URI writes it, `*` for any, or,
// where the part is an integer written without leading zeros (the filter value, a serial of
// SGTIN-96, the fields of GID-96, ...), a range `[lo-hi]` with both ends included. A company
// prefix or a reference padded to its digits is a value or `*`; once one of those is `*`, those
// after it in the same key are too, as their digits depend on the company prefix's.
//
// Pure functions; parse() refuses any text that is not such a pattern, naming the part at fault.
#pragma once

#include "gs1/epc_uri.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::gs1 {

class EpcPattern {
public:
    struct Part {
        enum class Kind : std::uint8_t { Any, Exact, Range };
        Kind kind = Kind::Any;
        std::string text;       // Exact: the field's characters, URI escapes undone
        std::uint64_t low = 0;  // Range
        std::uint64_t high = 0; // Range
    };

    struct Parsed;
    // The pattern, or what is wrong with it (naming the part, e.g. "part 4 '[9-1]' (serial): the
    // range ends below its start").
    static Parsed parse(std::string_view uri);

    bool matches(const DecodedEpc& epc) const;
    bool matches(std::span<const std::uint8_t> epc) const { return matches(decode(epc)); }

    Scheme scheme() const { return scheme_; }

private:
    Scheme scheme_ = Scheme::Raw;
    std::optional<Part> filter_; // for the encodings that have a filter value
    std::vector<Part> fields_;   // in DecodedEpc::fields order
};

struct EpcPattern::Parsed {
    std::optional<EpcPattern> pattern;
    std::string error;
};

} // namespace vq::gs1
