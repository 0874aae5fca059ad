// vq-uhf encode: the EPC of each GS1 EPC URI, without a reader.
#include "tag_commissioning.h"

#include "base/printable.h"
#include "gs1/epc_encode.h"
#include "protocol/hex.h"

#include <charconv>
#include <iostream>

namespace vq::cli {

// from_chars takes plain decimal digits, with no leading blank, plus sign or 0x, whatever the
// locale. On a refusal o.filter keeps the value it had.
Problem readFilter(Options& o, const std::string& v) {
    int filter = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), filter);
    // The end pointer has to reach the end of the word: "3x" parses as 3 but stops at the x and is
    // refused, while "-1" parses whole and falls below 0. 63 is the widest limit, that of adi; the
    // narrower limits of 7 and 15 are not checked here.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || filter < 0 || filter > 63) {
        return "--filter takes a filter value 0 to 63, not " + base::quoted(v);
    }
    o.filter = filter;
    return std::nullopt;
}

// Encoded as it is read, so that a URI that cannot be encoded is refused before anything is
// printed; options come before the words, so --filter is known by then.
Problem readEncodeUri(Options& o, const std::string& v) {
    gs1::EncodeResult r = gs1::encode(v, o.filter);
    if (!r.ok()) {
        return "encode: " + base::quoted(v) + ": " + r.error;
    }
    // Appended in the order of the words, which is the order in which runEncode prints them.
    o.epcs.push_back(std::move(r.epc));
    return std::nullopt;
}

int runEncode(const Options& o) {
    std::string out;
    for (const auto& epc : o.epcs) {
        proto::appendHex(out, epc);
        out += '\n';
    }
    // Flushed before the stream is tested, so that text still in the buffer when the disk is full
    // or the pipe is closed counts as a failure and not as status 0.
    std::cout << out << std::flush;
    return std::cout ? 0 : 1;
}

std::string encodeHelp() {
    return "usage: vq-uhf encode [--filter N] URI...\n"
           "Encodes each GS1 EPC URI into the EPC a tag holds, by the GS1 EPC Tag Data "
           "Standard.\nNeeds no reader.\n"
           "  URI               a tag URI (urn:epc:tag:sgtin-96:3.0614141.812345.6789) or a "
           "pure\n"
           "                    identity URI (urn:epc:id:sgtin:0614141.812345.6789) of any "
           "scheme\n"
           "                    that decode knows\n"
           "  --filter N        the filter value of pure identity URIs (default 0): 0 to 7, to "
           "15\n"
           "                    for usdod, to 63 for adi; a tag URI carries its own\n"
           "Output: one EPC a line, in the order of the URIs, upper-case hex in whole 16-bit "
           "words.\nA pure identity URI takes its scheme's 96-bit form (adi-var for adi). "
           "'vq-uhf decode'\n(with --tag-uri for a tag URI) gives the URI back.\n"
           "A URI that cannot be encoded (a filter value or a number too large for its bits, a\n"
           "company prefix of no partition, a character outside its field's set, an unknown\n"
           "scheme) is refused with a message that names the field: exit status 2, nothing "
           "printed.\n";
}

} // namespace vq::cli
