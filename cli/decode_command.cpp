// vq-uhf decode: what each EPC means, without a reader.
#include "commands.h"

#include "json_output.h"

#include "base/printable.h"
#include "gs1/epc_uri.h"
#include "option_values.h"
#include "protocol/hex.h"

#include <iostream>
#include <string>

namespace vq::cli {

namespace {

// One EPC's line: its URI, or with --json {"epc":"…","uri":"…"}.
std::string decodedLine(const Options& o, const std::vector<std::uint8_t>& epc) {
    const gs1::DecodedEpc decoded = gs1::decode(epc);
    std::string uri;
    if (o.tagUri) {
        gs1::appendTagUri(uri, decoded, epc);
    } else {
        gs1::appendPureIdentityUri(uri, decoded, epc);
    }
    if (!o.json) {
        return uri + '\n';
    }
    return JsonObject().text("epc", proto::toHex(epc)).text("uri", uri).str() + '\n';
}

// The EPCs of standard input, one a line (blanks around it and empty lines are left out), each
// printed as it is read, so that a pipe sees it at once. A line that is not an EPC is said on
// stderr by its number and skipped; the status is then 1.
int decodeStandardInput(const Options& o) {
    int status = 0;
    std::size_t number = 0;
    for (std::string line; std::getline(std::cin, line);) {
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) {
            continue;
        }
        const std::string word = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        Options one;
        if (const Problem why = readDecodeEpc(one, word)) {
            std::cerr << "vq-uhf: standard input, line " << number << ": " << *why << "\n";
            status = 1;
            continue;
        }
        std::cout << decodedLine(o, one.epcs.front()) << std::flush;
        if (!std::cout) {
            return 1; // the output is gone; main says why
        }
    }
    if (std::cin.bad()) {
        std::cerr << "vq-uhf: reading standard input failed\n";
        return 1;
    }
    return status;
}

} // namespace

int runDecode(const Options& o) {
    if (o.epcs.empty()) {
        return decodeStandardInput(o);
    }
    std::string out;
    for (const auto& epc : o.epcs) {
        out += decodedLine(o, epc);
    }
    std::cout << out << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace vq::cli
