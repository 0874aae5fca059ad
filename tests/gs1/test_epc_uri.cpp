// EPC bank contents to URIs: the examples of gs1_examples.h, scheme by scheme and field by field,
// and every rule that leaves an EPC undecodable.
#include "gs1/epc_uri.h"

#include "gs1_examples.h"

#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vq::gs1;
using namespace vq::gs1::test;

namespace {

std::vector<std::uint8_t> bytes(std::string_view hex) {
    auto parsed = vq::proto::parseHex(hex);
    EXPECT_TRUE(parsed.has_value()) << hex;
    return parsed.value_or(std::vector<std::uint8_t>{});
}

void expectUris(const Example& e) {
    const auto epc = bytes(e.hex);
    EXPECT_EQ(tagUri(epc), e.tagUri) << e.hex;
    EXPECT_EQ(pureIdentityUri(epc), e.pureUri) << e.hex;
}

TEST(Gs1Examples, EveryScheme) {
    for (const Example& e : kSchemeExamples) {
        expectUris(e);
    }
}

// The number rules: which fields are zero-padded to their digits and which are plain integers,
// the ends of each range, and the filter value.
TEST(Gs1Examples, NumberFields) {
    for (const Example& e : kNumberFieldExamples) {
        expectUris(e);
    }
}

// String fields: the seven characters a URI escapes, the others as they are, a field filled to
// its last character with no end marker, the longest GIAI-202 references, SGLN-195's "0".
TEST(Gs1Examples, StringFields) {
    for (const Example& e : kStringFieldExamples) {
        expectUris(e);
    }
}

// ADI-var: 6-bit characters, each field as long as its end marker says; '#' only at the front of
// the serial; the filter value 6 bits.
TEST(Gs1Examples, AdiFields) {
    for (const Example& e : kAdiExamples) {
        expectUris(e);
    }
}

// A longer scheme needs its bits, padded to whole bytes or whole words as a tag stores it.
TEST(Gs1Examples, LongSchemeInBytesOrWords) {
    const std::string words = "3674257BF7194E66F778F9780000000000000000000000000000";
    const std::string bytesOnly = words.substr(0, 50); // 198 bits in 25 bytes
    EXPECT_EQ(pureIdentityUri(bytes(words)), "urn:epc:id:sgtin:0614141.812345.Mw%3C%3E%2F");
    EXPECT_EQ(pureIdentityUri(bytes(bytesOnly)), "urn:epc:id:sgtin:0614141.812345.Mw%3C%3E%2F");
}

TEST(Gs1Decode, ResultNamesSchemeFilterAndFields) {
    const auto epc = bytes("3074257BF7194E4000001A85");
    const DecodedEpc d = decode(epc);
    EXPECT_EQ(d.scheme, Scheme::Sgtin96);
    EXPECT_EQ(identityName(d.scheme), "sgtin");
    EXPECT_EQ(encodingName(d.scheme), "sgtin-96");
    EXPECT_EQ(d.filter, 3);
    ASSERT_EQ(d.fieldCount, 3);
    EXPECT_EQ(d.field(0), "0614141");
    EXPECT_EQ(d.field(1), "812345");
    EXPECT_EQ(d.field(2), "6789");
    EXPECT_EQ(d.field(3), "");
    EXPECT_EQ(fieldName(d.scheme, 1), "itemReference");

    // Fields hold the characters; only the URI escapes them.
    const DecodedEpc s = decode(bytes("3674257BF7194E66F778F9780000000000000000000000000000"));
    EXPECT_EQ(s.field(2), "Mw<>/");

    const DecodedEpc gid = decode(bytes("355AB1C60003039000000190"));
    EXPECT_EQ(gid.scheme, Scheme::Gid96);
    EXPECT_EQ(gid.filter, -1);

    const DecodedEpc raw = decode(bytes("E28011700000020F3D5C2A83"));
    EXPECT_EQ(raw.scheme, Scheme::Raw);
    EXPECT_EQ(raw.fieldCount, 0);
    EXPECT_EQ(raw.filter, -1);
    EXPECT_EQ(identityName(raw.scheme), "raw");
}

// One row per rule that leaves an EPC undecodable; each must come out as the raw URI of all
// its bytes, the same for both forms.
TEST(Gs1Raw, UndecodableEpcs) {
    struct Row {
        const char* rule;
        const char* hex;
    };
    const Row rows[] = {
        {"no known header (a TID-like value)", "E28011700000020F3D5C2A83"},
        {"header of a scheme not decoded here (CPI-var)", "3D0000000000000000000000"},
        {"partition value 7", "307C00000000000000001A85"},
        {"company prefix of 10^7 in 7 digits", "3076625A03194E4000001A85"},
        {"item reference of 10^6 in 6 digits", "3074257BF7D0900000001A85"},
        {"location reference bit set where it has no digits", "3220393243F1660000000000"},
        {"component/part reference of 1000 in 3 digits", "3C60393243F165F400000001"},
        {"reserved bit set", "3174257BF4499602D2000001"},
        {"'#' in a string field", "3674257BF7194E60A38400000000000000000000000000000000"},
        {"DEL in a string field", "3674257BF7194E60FF0000000000000000000000000000000000"},
        {"character after a string's end", "3674257BF7194E60C2010C000000000000000000000000000000"},
        {"empty string field", "3674257BF7194E40000000000000000000000000000000000000"},
        {"19 characters where 18 fit", "3860393243F1660C183060C183060C183060C183060C18200000"},
        {"bit set after a string's end, short of a character",
         "3860393243F1660C183060C183060C183060C183060C10000040"},
        {"numeric string not led by 1", "3F74F4E4E612640000031FA7"},
        {"numeric string of the leading 1 alone", "3F74F4E4E612640000000001"},
        {"padding bit set", "3674257BF7194E60800000000000000000000000000000000001"},
        {"too short for its header", "3074257BF7194E4000001A"},
        {"longer than its header's words", "3074257BF7194E4000001A850000"},
        {"string scheme in a 96-bit EPC", "3674257BF7194E4000001A85"},
        {"header alone", "30"},
        {"an odd number of bytes", "3074257BF7"},
        {"ADI: '#' inside the serial", "3B0E0CF5E76C904770018C200000"},
        {"ADI: '#' in the part number", "3B0E0CF5E76CA3411DC004200000"},
        {"ADI: serial of '#' alone", "3B0E0CF5E76C904770230000"},
        {"ADI: empty serial", "3B0E0CF5E76C90477000"},
        {"ADI: '-' in the CAGE code", "3B0E0CF5E76B504770010800"},
        {"ADI: 33-character part number",
         "3B0E0CF5E76C90410410410410410410410410410410410410410410410410001080"},
        {"ADI: 31-character serial",
         "3B0E0CF5E76C900134D34D34D34D34D34D34D34D34D34D34D34D34D34D34D300"},
        {"ADI: 6-bit value of no character", "3B0E0CF5E76C90477001FC00"},
        {"ADI: serial without its end marker", "3B0E0CF5E76C90477001083105187209"},
        {"ADI: a word past its encoding", "3B0E0CF5E76C9047759AD00373DC7602E72000000000"},
        {"ADI: padding bit set", "3B0E0CF5E76C9047759AD00373DC7602E7200010"},
        {"USDOD: lower-case letter in the CAGE code", "2F3203273313934000000001"},
        {"USDOD: '-' in the CAGE code", "2F32032532D3934000000001"},
        {"USDOD: space other than in front", "2F3325331393420000000001"},
    };
    for (const Row& row : rows) {
        const auto epc = bytes(row.hex);
        const std::string raw = "urn:epc:raw:" + std::to_string(epc.size() * 8) + ".x" + row.hex;
        EXPECT_EQ(decode(epc).scheme, Scheme::Raw) << row.rule;
        EXPECT_EQ(pureIdentityUri(epc), raw) << row.rule;
        EXPECT_EQ(tagUri(epc), raw) << row.rule;
    }
}

TEST(Gs1Raw, HexIsUpperCaseAndEmptyIsZeroBits) {
    EXPECT_EQ(rawUri(bytes("abcdef")), "urn:epc:raw:24.xABCDEF");
    EXPECT_EQ(pureIdentityUri({}), "urn:epc:raw:0.x");
    EXPECT_EQ(tagUri({}), "urn:epc:raw:0.x");
}

TEST(Gs1Append, ReusedStringGetsEachUriAppended) {
    const auto sgtin = bytes("3074257BF7194E4000001A85");
    const auto raw = bytes("E280");
    std::string out = "> ";
    appendTagUri(out, decode(sgtin), sgtin);
    out += ' ';
    appendPureIdentityUri(out, decode(raw), raw);
    EXPECT_EQ(out, "> urn:epc:tag:sgtin-96:3.0614141.812345.6789 urn:epc:raw:16.xE280");
}

} // namespace
