#include "gs1/epc_uri.h"

#include "gs1/bit_reader.h"
#include "gs1/characters.h"
#include "gs1/schemes.h"
#include "protocol/hex.h"

#include <array>

namespace vq::gs1 {

namespace {

// 10^0 to 10^19, all a 64-bit value holds.
constexpr auto kPowersOf10 = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// `digits` 0 prints nothing, and then only 0 fits.
bool putPadded(FieldText& out, std::uint64_t value, unsigned digits) {
    // 20 digits hold any value.
    if (digits > 20 || (digits < 20 && value >= kPowersOf10[digits])) {
        return false;
    }
    // Two digits per division: the decoder spends most of its time here.
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (int n = 0; n < 100; ++n) {
            pairs[2 * n] = static_cast<char>('0' + n / 10);
            pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
        }
        return pairs;
    }();
    char buffer[20];
    unsigned i = digits;
    while (i >= 2) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        buffer[--i] = kPairs[pair + 1];
        buffer[--i] = kPairs[pair];
    }
    if (i == 1) {
        buffer[0] = static_cast<char>('0' + value);
    }
    return out.append({buffer, digits});
}

unsigned digitCount(std::uint64_t value) {
    unsigned n = 1;
    while (n < std::size(kPowersOf10) && value >= kPowersOf10[n]) {
        ++n;
    }
    return n;
}

void putDecimal(FieldText& out, std::uint64_t value) {
    putPadded(out, value, digitCount(value));
}

// At most `maxChars` characters, then zero bits to the end of the field; one at least.
bool readString(BitReader& bits, unsigned fieldBits, unsigned maxChars, FieldText& out) {
    unsigned left = fieldBits;
    unsigned count = 0;
    while (left >= 7) {
        const std::uint64_t c = bits.read(7);
        left -= 7;
        if (c == 0) {
            break;
        }
        if (count == maxChars || !isGs1Character(c)) {
            return false;
        }
        const char character = static_cast<char>(c);
        out.append({&character, 1});
        ++count;
    }
    return count > 0 && bits.zeros(left);
}

// 6-bit characters up to the all-zero one, which must come before the input ends.
bool readSixBitString(BitReader& bits, const Segment& segment, FieldText& out) {
    unsigned count = 0;
    bool hash = false;
    for (;;) {
        const std::uint64_t value = bits.read(6);
        if (bits.failed()) {
            return false;
        }
        if (value == 0) {
            break;
        }
        const char c = sixBitCharacter(value);
        if (c == 0 || count == segment.maxChars) {
            return false;
        }
        if (c == '#') {
            if (!segment.leadingHash || count > 0) {
                return false;
            }
            hash = true;
        }
        out.append({&c, 1});
        ++count;
    }
    return count - (hash ? 1u : 0u) >= segment.minChars;
}

// Six characters, letters and digits; a leading space makes it a 5-character CAGE code. The
// space is 0x20 in both the 6-bit and the 8-bit characters.
bool readCage(BitReader& bits, unsigned fieldBits, FieldText& out) {
    constexpr std::uint64_t kSpace = 0x20;
    const unsigned charBits = fieldBits / 6;
    for (int i = 0; i < 6; ++i) {
        const std::uint64_t value = bits.read(charBits);
        if (i == 0 && value == kSpace) {
            continue;
        }
        const char c = charBits == 6 ? sixBitCharacter(value) : static_cast<char>(value);
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            return false;
        }
        out.append({&c, 1});
    }
    return true;
}

// The digits after the "1" the encoder put in front of them.
bool readNumericString(BitReader& bits, unsigned fieldBits, FieldText& out) {
    const std::uint64_t value = bits.read(fieldBits);
    const unsigned digits = digitCount(value);
    if (digits < 2 || value / kPowersOf10[digits - 1] != 1) {
        return false;
    }
    return putPadded(out, value % kPowersOf10[digits - 1], digits - 1);
}

bool readPartition(BitReader& bits, const Segment& segment, DecodedEpc& epc) {
    const std::uint64_t partition = bits.read(3);
    if (partition >= segment.table->size()) {
        return false;
    }
    const PartitionRow& row = (*segment.table)[partition];
    FieldText& company = epc.fields[epc.fieldCount++];
    FieldText& reference = epc.fields[epc.fieldCount++];
    if (!putPadded(company, bits.read(row.companyBits), row.companyDigits)) {
        return false;
    }
    switch (segment.coding) {
    case Coding::PartitionString:
        return readString(bits, row.referenceBits, row.referenceDigits, reference);
    case Coding::PartitionUnpadded: {
        const std::uint64_t value = bits.read(row.referenceBits);
        if (value >= kPowersOf10[row.referenceDigits]) {
            return false;
        }
        putDecimal(reference, value);
        return true;
    }
    default:
        return putPadded(reference, bits.read(row.referenceBits), row.referenceDigits);
    }
}

bool readSegment(BitReader& bits, const Segment& segment, DecodedEpc& epc) {
    switch (segment.coding) {
    case Coding::Filter:
        epc.filter = static_cast<int>(bits.read(segment.bits));
        return true;
    case Coding::Partition:
    case Coding::PartitionUnpadded:
    case Coding::PartitionString:
        return readPartition(bits, segment, epc);
    case Coding::Integer:
        putDecimal(epc.fields[epc.fieldCount++], bits.read(segment.bits));
        return true;
    case Coding::String:
        return readString(bits, segment.bits, segment.maxChars, epc.fields[epc.fieldCount++]);
    case Coding::NumericString:
        return readNumericString(bits, segment.bits, epc.fields[epc.fieldCount++]);
    case Coding::Reserved:
        return bits.zeros(segment.bits);
    case Coding::Cage:
        return readCage(bits, segment.bits, epc.fields[epc.fieldCount++]);
    case Coding::SixBitString:
        return readSixBitString(bits, segment, epc.fields[epc.fieldCount++]);
    }
    return false;
}

// A tag stores an EPC in whole 16-bit words, the last one padded with zero bits. Fewer bytes
// than the encoding's bits cut a field; more than its words, or padding that is not zero, carry
// something the URI would drop. Either way the bytes are not this scheme's encoding.
bool decodeLayout(const Layout& layout, std::span<const std::uint8_t> epc, DecodedEpc& decoded) {
    const std::size_t inputBits = epc.size() * 8;
    if (inputBits > (layout.bits + 15u) / 16u * 16u) {
        return false;
    }
    BitReader bits(epc);
    bits.read(8); // the header chose the layout
    decoded.scheme = layout.scheme;
    for (std::size_t i = 0; i < layout.segmentCount; ++i) {
        if (!readSegment(bits, layout.segments[i], decoded)) {
            return false;
        }
    }
    const std::size_t encodingBits = bits.position();
    if (bits.failed() || inputBits > (encodingBits + 15u) / 16u * 16u) {
        return false;
    }
    return bits.zeros(bits.remaining());
}

void appendEscaped(std::string& out, std::string_view text) {
    // Most fields are digits: copied whole.
    std::size_t plain = 0;
    while (plain < text.size() && !isEscapedInUri(text[plain])) {
        ++plain;
    }
    out.append(text.substr(0, plain));
    for (const char c : text.substr(plain)) {
        if (isEscapedInUri(c)) {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            proto::appendHex(out, std::span(&u, 1));
        } else {
            out += c;
        }
    }
}

void appendFields(std::string& out, const DecodedEpc& decoded) {
    for (std::size_t i = 0; i < decoded.fieldCount; ++i) {
        if (i > 0) {
            out += '.';
        }
        appendEscaped(out, decoded.fields[i].text());
    }
}

} // namespace

DecodedEpc decode(std::span<const std::uint8_t> epc) {
    const Layout* layout = epc.empty() ? nullptr : layoutForHeader(epc[0]);
    DecodedEpc decoded;
    if (layout != nullptr && !decodeLayout(*layout, epc, decoded)) {
        decoded = DecodedEpc{};
    }
    return decoded;
}

std::string_view identityName(Scheme scheme) {
    const Layout* layout = layoutOf(scheme);
    return layout != nullptr ? layout->idName : "raw";
}

std::string_view encodingName(Scheme scheme) {
    const Layout* layout = layoutOf(scheme);
    return layout != nullptr ? layout->tagName : "raw";
}

std::string_view fieldName(Scheme scheme, std::size_t i) {
    const Layout* layout = layoutOf(scheme);
    return layout != nullptr && i < layout->fieldNames.size() ? layout->fieldNames[i]
                                                              : std::string_view{};
}

void appendRawUri(std::string& out, std::span<const std::uint8_t> epc) {
    out += "urn:epc:raw:";
    out += std::to_string(epc.size() * 8);
    out += ".x";
    proto::appendHex(out, epc);
}

void appendPureIdentityUri(std::string& out, const DecodedEpc& decoded,
                           std::span<const std::uint8_t> epc) {
    const Layout* layout = layoutOf(decoded.scheme);
    if (layout == nullptr) {
        appendRawUri(out, epc);
        return;
    }
    out += "urn:epc:id:";
    out += layout->idName;
    out += ':';
    appendFields(out, decoded);
}

void appendTagUri(std::string& out, const DecodedEpc& decoded, std::span<const std::uint8_t> epc) {
    const Layout* layout = layoutOf(decoded.scheme);
    if (layout == nullptr) {
        appendRawUri(out, epc);
        return;
    }
    out += "urn:epc:tag:";
    out += layout->tagName;
    out += ':';
    if (decoded.filter >= 0) {
        out += std::to_string(decoded.filter);
        out += '.';
    }
    appendFields(out, decoded);
}

std::string pureIdentityUri(std::span<const std::uint8_t> epc) {
    std::string out;
    appendPureIdentityUri(out, decode(epc), epc);
    return out;
}

std::string tagUri(std::span<const std::uint8_t> epc) {
    std::string out;
    appendTagUri(out, decode(epc), epc);
    return out;
}

std::string rawUri(std::span<const std::uint8_t> epc) {
    std::string out;
    appendRawUri(out, epc);
    return out;
}

} // namespace vq::gs1
