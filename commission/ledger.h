// The serials a machine (or the stations of a line sharing one file) has handed out, across
// journals: a run whose serials overlap another journal's range of the same item (scheme,
// company prefix and the fields before the serial) is refused before the port opens. A journal
// alone cannot know that another journal gives the same EPCs; the ledger can, as far as it is
// shared (docs/commissioning.md says what it cannot do).
//
// One JSON line per range: {"journal":"host:/path","key":"...","from":"...","to":"..."}. The
// ledger is changed only under an fcntl lock on FILE.lock (fcntl locks work on NFS too) and
// replaced whole (written beside it, synced, renamed), so a reader never sees half a ledger.
#pragma once

#include "gs1/epc_encode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::commission {

// The values a run's serial field takes, as ranges of digit strings of one length: `from` and
// `to` compare as numbers because they are as long. `key` names the item and the text before
// the digits, so that two templates writing the same EPCs give the same key.
struct SerialRange {
    std::string key;
    std::string from;
    std::string to;

    bool operator==(const SerialRange&) const = default;
};

std::vector<SerialRange> serialRanges(const gs1::SerialTemplate& tmpl, std::uint64_t start,
                                      std::uint64_t count);

bool overlap(const SerialRange& a, const SerialRange& b);

// The ledger of this user on this machine: $XDG_STATE_HOME/vq-uhf/ledger.jsonl, or
// ~/.local/state/vq-uhf/ledger.jsonl; its folder is made when missing. Empty, with the reason,
// when neither variable names a folder.
std::string defaultLedgerPath(std::string* error);

// How the ledger names a journal: the host and its absolute path.
std::string journalId(const std::string& journalPath);

struct Taken {
    bool ok = false;
    bool added = false; // the ranges were not in the ledger before
    std::string error;  // why not: another journal holds an overlapping range, or the file
};

// Records `ranges` for the journal, unless another journal holds one that overlaps them and
// `allowOverlap` is false. A journal that holds them already (a resume) takes them again.
Taken takeRanges(const std::string& ledgerPath, const std::string& journal,
                 const std::vector<SerialRange>& ranges, bool allowOverlap);

// Takes a journal's ranges out again: for a run that ended before its journal had a line.
std::optional<std::string> giveBackRanges(const std::string& ledgerPath,
                                          const std::string& journal);

} // namespace vq::commission
