// Arbitrary bytes as the EPC bank of a tag, into the EPC decoder.
// Checks: both URIs start urn:epc:; an undecodable EPC gives the raw URI of every byte for both;
// a decoded one names its scheme, carries only characters a URI may hold unescaped (anything
// else as %XX), and encodes back, field by field through the coding tables, to the very bytes
// it came from, so no bit was dropped or misread on the way.
#include "gs1/bit_writer.h"
#include "gs1/epc_uri.h"
#include "gs1/schemes.h"
#include "protocol/hex.h"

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

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool isHexUpper(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void checkUriCharacters(std::string_view uri) {
    constexpr std::string_view kPlain = "!'()*+,-.:;=_";
    for (std::size_t i = 0; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '%') {
            require(i + 2 < uri.size() && isHexUpper(uri[i + 1]) && isHexUpper(uri[i + 2]));
            i += 2;
            continue;
        }
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        require(alnum || kPlain.find(c) != std::string_view::npos);
    }
}

using vq::gs1::BitWriter;

// A string field: 7 bits a character, then zero bits to the field's width.
void putChars(BitWriter& w, std::string_view text, unsigned count) {
    require(text.size() * 7 <= count);
    for (const char c : text) {
        w.put(static_cast<unsigned char>(c), 7);
    }
    for (unsigned left = count - static_cast<unsigned>(text.size()) * 7; left > 0;) {
        const unsigned take = left < 64 ? left : 64;
        w.put(0, take);
        left -= take;
    }
}

std::uint64_t number(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        require(c >= '0' && c <= '9');
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::vector<std::uint8_t> encode(const Layout& layout, const DecodedEpc& d) {
    BitWriter w;
    w.put(layout.header, 8);
    std::size_t field = 0;
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        const Segment& s = layout.segments[i];
        switch (s.coding) {
        case Coding::Filter:
            require(d.filter >= 0);
            w.put(static_cast<std::uint64_t>(d.filter), s.bits);
            break;
        case Coding::Partition:
        case Coding::PartitionUnpadded:
        case Coding::PartitionString: {
            const std::string_view company = d.field(field++);
            const std::string_view reference = d.field(field++);
            const std::size_t p = 12 - company.size();
            require(company.size() >= 6 && company.size() <= 12);
            const PartitionRow& row = (*s.table)[p];
            w.put(p, 3);
            w.put(number(company), row.companyBits);
            if (s.coding == Coding::PartitionString) {
                putChars(w, reference, row.referenceBits);
            } else {
                if (s.coding == Coding::Partition) {
                    require(reference.size() == row.referenceDigits);
                } else {
                    require(reference == "0" || reference.substr(0, 1) != "0");
                }
                w.put(number(reference), row.referenceBits);
            }
            break;
        }
        case Coding::Integer: {
            const std::string_view text = d.field(field++);
            require(text == "0" || text.substr(0, 1) != "0");
            w.put(number(text), s.bits);
            break;
        }
        case Coding::String:
            putChars(w, d.field(field++), s.bits);
            break;
        case Coding::NumericString:
            w.put(number("1" + std::string(d.field(field++))), s.bits);
            break;
        case Coding::Reserved:
            w.put(0, s.bits);
            break;
        case Coding::Cage: {
            const std::string_view code = d.field(field++);
            require(code.size() == 5 || code.size() == 6);
            // 6-bit characters are ISO 646 less the top bits; the space is 0x20 in both.
            const unsigned charBits = s.bits / 6u;
            const unsigned mask = (1u << charBits) - 1;
            if (code.size() == 5) {
                w.put(0x20, charBits);
            }
            for (const char c : code) {
                w.put(static_cast<unsigned char>(c) & mask, charBits);
            }
            break;
        }
        case Coding::SixBitString:
            for (const char c : d.field(field++)) {
                require(c != 0);
                w.put(static_cast<unsigned char>(c) & 0x3Fu, 6);
            }
            w.put(0, 6);
            break;
        }
    }
    require(field == d.fieldCount);
    require(layout.variableLength ? w.pos <= layout.bits : w.pos == layout.bits);
    return w.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> epc(data, size);
    const DecodedEpc decoded = decode(epc);
    const std::string pure = pureIdentityUri(epc);
    const std::string tag = tagUri(epc);
    require(startsWith(pure, "urn:epc:") && startsWith(tag, "urn:epc:"));

    const Layout* layout = layoutOf(decoded.scheme);
    if (layout == nullptr) {
        const std::string raw =
            "urn:epc:raw:" + std::to_string(size * 8) + ".x" + vq::proto::toHex(epc);
        require(pure == raw && tag == raw);
        return 0;
    }
    require(size > 0 && layout->header == data[0]);
    require(startsWith(pure, "urn:epc:id:" + std::string(layout->idName) + ":"));
    require(startsWith(tag, "urn:epc:tag:" + std::string(layout->tagName) + ":"));
    checkUriCharacters(pure.substr(pure.find(':', 11) + 1));
    checkUriCharacters(tag.substr(tag.find(':', 12) + 1));

    std::vector<std::uint8_t> again = encode(*layout, decoded);
    require(again.size() <= size);
    again.resize(size, 0);
    require(std::equal(again.begin(), again.end(), data));
    return 0;
}
