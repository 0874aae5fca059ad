// The encoder held to the decoder in both directions, on arbitrary input:
// - as bytes of an EPC bank: every EPC that decodes encodes back from its tag URI to the same
//   bytes (padded to whole words), and from its pure identity URI to the same identity;
// - as a URI: every text the encoder takes gives bytes that decode to that very URI, with the
//   filter value asked for. The first byte of the input chooses the filter value, the second
//   the URI's prefix (each scheme's tag and pure identity prefix, or none), so that the fuzzer
//   spends its time on the fields.
#include "gs1/epc_encode.h"
#include "gs1/epc_uri.h"

#include <algorithm>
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

void bytesThroughUris(std::span<const std::uint8_t> epc) {
    const DecodedEpc decoded = decode(epc);
    if (decoded.scheme == Scheme::Raw) {
        return;
    }
    const EncodeResult again = encode(tagUri(epc));
    require(again.ok());
    require(again.epc.size() % 2 == 0 && again.epc.size() >= epc.size() &&
            again.epc.size() - epc.size() < 2);
    require(std::equal(epc.begin(), epc.end(), again.epc.begin()));
    require(std::all_of(again.epc.begin() + static_cast<std::ptrdiff_t>(epc.size()),
                        again.epc.end(), [](std::uint8_t b) { return b == 0; }));

    // The pure identity may need the longer encoding its 96-bit form does not hold; when it
    // fits, it names the same thing.
    const std::string pure = pureIdentityUri(epc);
    const EncodeResult fromPure = encode(pure, decoded.filter < 0 ? 0 : decoded.filter);
    if (fromPure.ok()) {
        require(pureIdentityUri(fromPure.epc) == pure);
    }
}

void uriThroughBytes(std::string_view uri, int filter) {
    const EncodeResult r = encode(uri, filter);
    if (!r.ok()) {
        require(r.epc.empty() && r.error.find(": ") != std::string::npos);
        return;
    }
    require(!r.epc.empty() && r.epc.size() % 2 == 0);
    const bool tag = uri.starts_with("urn:epc:tag:");
    require(tag || uri.starts_with("urn:epc:id:"));
    require((tag ? tagUri(r.epc) : pureIdentityUri(r.epc)) == uri);
    if (!tag) {
        const DecodedEpc d = decode(r.epc);
        require(d.filter == (d.filter < 0 ? -1 : filter));
    }
}

// urn:epc:tag:<name>: and urn:epc:id:<name>: of every scheme, and "" (the input as it is).
std::vector<std::string> uriPrefixes() {
    std::vector<std::string> prefixes{""};
    for (auto s = static_cast<int>(Scheme::Sgtin96); s <= static_cast<int>(Scheme::Usdod96); ++s) {
        const auto scheme = static_cast<Scheme>(s);
        prefixes.push_back("urn:epc:tag:" + std::string(encodingName(scheme)) + ":");
        prefixes.push_back("urn:epc:id:" + std::string(identityName(scheme)) + ":");
    }
    return prefixes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bytesThroughUris({data, size});
    static const std::vector<std::string> prefixes = uriPrefixes();
    if (size >= 2) {
        const std::string uri = prefixes[data[1] % prefixes.size()] +
                                std::string(reinterpret_cast<const char*>(data + 2), size - 2);
        uriThroughBytes(uri, data[0] % 70 - 3); // a few invalid filter values too
    }
    return 0;
}
