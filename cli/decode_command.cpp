// vq-uhf decode: what each EPC means, without a reader.
#include "commands.h"

#include "gs1/epc_uri.h"

#include <iostream>

namespace vq::cli {

int runDecode(const Options& o) {
    std::string out;
    for (const auto& epc : o.epcs) {
        const gs1::DecodedEpc decoded = gs1::decode(epc);
        if (o.tagUri) {
            gs1::appendTagUri(out, decoded, epc);
        } else {
            gs1::appendPureIdentityUri(out, decoded, epc);
        }
        out += '\n';
    }
    std::cout << out << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace vq::cli
