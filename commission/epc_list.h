// The list of EPCs an ERP hands a commissioning station (`--epc-list FILE`): one a line, as a
// tag URI (urn:epc:tag:...), a pure identity URI (urn:epc:id:..., filter 0) or hex; blank lines
// and lines beginning with # skipped. Used in order, each once, so an EPC twice is refused with
// both line numbers before anything is written.
//
// Pure but for readEpcList's file read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vq::commission {

struct EpcList {
    std::vector<std::vector<std::uint8_t>> epcs; // in the list's order
    std::vector<std::size_t> lines;              // the line number of each
    // Of the file's bytes: a resume with another list is told apart by it. Not a secret, only
    // a fingerprint (FNV-1a, 64 bits, 16 hex digits).
    std::string hash;
};

inline constexpr std::size_t kMaxEpcListEntries = 1'000'000;

// The list, or what is wrong with it ("line 4: ...", "EPC ... on lines 2 and 9").
std::variant<EpcList, std::string> parseEpcList(std::string_view text);
std::variant<EpcList, std::string> readEpcList(const std::string& path);

std::string contentHash(std::string_view bytes);

} // namespace vq::commission
