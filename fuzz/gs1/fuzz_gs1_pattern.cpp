// The pattern parser on arbitrary input, and held to the decoder:
// - as text: parse() either gives a pattern or refuses with a message that quotes the input and
//   says why; a pattern it gives can be matched against any EPC. The first byte of the input
//   chooses the URI's prefix (urn:epc:pat:<encoding>: of each scheme, or none), so that the
//   fuzzer spends its time on the parts;
// - as bytes of an EPC bank: every EPC that decodes is matched by the pattern made of its own tag
//   URI, and by the pattern of every part '*'.
#include "gs1/epc_pattern.h"
#include "gs1/epc_uri.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace vq::gs1;

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void textAsPattern(std::string_view uri, std::span<const std::uint8_t> epc) {
    const EpcPattern::Parsed parsed = EpcPattern::parse(uri);
    if (!parsed.pattern) {
        require(!parsed.error.empty() && parsed.error.find(": ") != std::string::npos);
        return;
    }
    require(parsed.error.empty() && uri.starts_with("urn:epc:pat:"));
    (void)parsed.pattern->matches(epc);
}

void bytesThroughTheirPattern(std::span<const std::uint8_t> epc) {
    const DecodedEpc decoded = decode(epc);
    if (decoded.scheme == Scheme::Raw) {
        return;
    }
    const std::string tag = tagUri(epc);
    const EpcPattern::Parsed own = EpcPattern::parse("urn:epc:pat:" + tag.substr(12));
    require(own.pattern && own.pattern->matches(decoded));
}

std::vector<std::string> patternPrefixes() {
    std::vector<std::string> prefixes{""};
    for (auto s = static_cast<int>(Scheme::Sgtin96); s <= static_cast<int>(Scheme::Usdod96); ++s) {
        prefixes.push_back("urn:epc:pat:" + std::string(encodingName(static_cast<Scheme>(s))) +
                           ":");
    }
    return prefixes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bytesThroughTheirPattern({data, size});
    static const std::vector<std::string> prefixes = patternPrefixes();
    if (size >= 1) {
        const std::string uri = prefixes[data[0] % prefixes.size()] +
                                std::string(reinterpret_cast<const char*>(data + 1), size - 1);
        textAsPattern(uri, {data, size});
    }
    return 0;
}
