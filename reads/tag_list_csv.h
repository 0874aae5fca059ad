// CSV of a list of tags seen (the window's tag list handed on):
// `epc,reads,first_seen,last_seen,uri`, one line per tag in the list's order. Fields are quoted and
// times written as in the CSV of reads (csvField, isoUtc), so one reader of those files reads both.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace vq::reads {

struct ListedTag {
    std::string epc; // hex, as listed
    std::uint64_t reads = 0;
    std::chrono::system_clock::time_point firstSeen;
    std::chrono::system_clock::time_point lastSeen;
    std::string uri; // the EPC URI when the EPC decodes; empty otherwise
};

inline constexpr char kTagListCsvHeader[] = "epc,reads,first_seen,last_seen,uri\n";

// The header line and one line per tag.
std::string tagListCsv(std::span<const ListedTag> tags);

} // namespace vq::reads
