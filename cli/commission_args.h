// What the command line of `vq-uhf commission` says, checked before the port opens.
#pragma once

#include "gs1/epc_encode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vq::cli {

struct CommissionArgs {
    std::optional<gs1::SerialTemplate> tagTemplate;
    std::uint64_t serialStart = 0;
    std::uint64_t count = 0;
    std::string journal;
    std::optional<double> waitSeconds; // none: no limit
    double doubtTimeoutSeconds = 30;
    std::string passwordFile;
    std::string ledger;
    std::string userData; // upper-case hex, whole words; empty: none // empty: the user's own
                          // (commission::defaultLedgerPath)
    // Read from passwordFile once every option checked out; never printed.
    std::optional<std::uint32_t> accessPassword;
    std::string passwordWarning; // said on stderr before the run (a file others can read)
    std::string killPasswordFile;
    std::optional<std::uint32_t> killPassword; // read from killPasswordFile; never printed
    std::string killPasswordWarning;
};

} // namespace vq::cli
