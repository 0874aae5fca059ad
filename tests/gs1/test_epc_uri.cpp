// EPC bank contents to URIs. The SGTIN-96 example is the one the GS1 EPC Tag Data Standard
// publishes, bits and URIs. The other schemes use the standard's example URIs (and a few values
// of our own), with their bits worked out by hand from the coding tables: header, filter,
// partition value, the company prefix and the next field in the widths of the partition row,
// then the serial or string field, zero bits to the end of the last 16-bit word.
#include "gs1/epc_uri.h"

#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vq::gs1;

namespace {

std::vector<std::uint8_t> bytes(std::string_view hex) {
    auto parsed = vq::proto::parseHex(hex);
    EXPECT_TRUE(parsed.has_value()) << hex;
    return parsed.value_or(std::vector<std::uint8_t>{});
}

struct Example {
    const char* hex;
    const char* tagUri;
    const char* pureUri;
};

void expectUris(const Example& e) {
    const auto epc = bytes(e.hex);
    EXPECT_EQ(tagUri(epc), e.tagUri) << e.hex;
    EXPECT_EQ(pureIdentityUri(epc), e.pureUri) << e.hex;
}

TEST(Gs1Examples, EveryScheme) {
    const Example examples[] = {
        // As published.
        {"3074257BF7194E4000001A85", "urn:epc:tag:sgtin-96:3.0614141.812345.6789",
         "urn:epc:id:sgtin:0614141.812345.6789"},
        // From here on, bits worked out by hand.
        {"3674257BF7194E66F778F9780000000000000000000000000000",
         "urn:epc:tag:sgtin-198:3.0614141.812345.Mw%3C%3E%2F",
         "urn:epc:id:sgtin:0614141.812345.Mw%3C%3E%2F"},
        {"3174257BF4499602D2000000", "urn:epc:tag:sscc-96:3.0614141.1234567890",
         "urn:epc:id:sscc:0614141.1234567890"},
        {"3274257BF460720000000190", "urn:epc:tag:sgln-96:3.0614141.12345.400",
         "urn:epc:id:sgln:0614141.12345.400"},
        {"3974257BF46072CD9615F8800000000000000000000000000000",
         "urn:epc:tag:sgln-195:3.0614141.12345.32a%2Fb", "urn:epc:id:sgln:0614141.12345.32a%2Fb"},
        {"3374257BF40C0E400000162E", "urn:epc:tag:grai-96:3.0614141.12345.5678",
         "urn:epc:id:grai:0614141.12345.5678"},
        {"3774257BF40C0E59B2C2BF1000000000000000000000",
         "urn:epc:tag:grai-170:3.0614141.12345.32a%2Fb", "urn:epc:id:grai:0614141.12345.32a%2Fb"},
        {"3474257BF40000000000162E", "urn:epc:tag:giai-96:3.0614141.5678",
         "urn:epc:id:giai:0614141.5678"},
        {"3874257BF58B266D1AB460C00000000000000000000000000000",
         "urn:epc:tag:giai-202:3.0614141.12345400", "urn:epc:id:giai:0614141.12345400"},
        {"355AB1C60003039000000190", "urn:epc:tag:gid-96:95100000.12345.400",
         "urn:epc:id:gid:95100000.12345.400"},
        {"2C74257BF460720000000190", "urn:epc:tag:gdti-96:3.0614141.12345.400",
         "urn:epc:id:gdti:0614141.12345.400"},
        {"3E74257BF46072C183670D1B80000000000000000000",
         "urn:epc:tag:gdti-174:3.0614141.12345.006847", "urn:epc:id:gdti:0614141.12345.006847"},
        {"2D74257BF4499602D2000000", "urn:epc:tag:gsrn-96:3.0614141.1234567890",
         "urn:epc:id:gsrn:0614141.1234567890"},
        {"2E74257BF4499602D2000000", "urn:epc:tag:gsrnp-96:3.0614141.1234567890",
         "urn:epc:id:gsrnp:0614141.1234567890"},
        // The coupon serial keeps its leading zero.
        {"3F74F4E4E612640000019907", "urn:epc:tag:sgcn-96:3.4012345.67890.04711",
         "urn:epc:id:sgcn:4012345.67890.04711"},
        {"3C74257BF4000B1700003039", "urn:epc:tag:cpi-96:3.0614141.5678.12345",
         "urn:epc:id:cpi:0614141.5678.12345"},
        // A 5-character CAGE code: a space in front on the tag, none in the URI.
        {"3B0E0CF5E76C9047759AD00373DC7602E7200000", "urn:epc:tag:adi-var:3.35962.PQ7VZ4.M37GXB92",
         "urn:epc:id:adi:35962.PQ7VZ4.M37GXB92"},
        // 8-bit characters here, the 5-character CAGE code again after a space; filter 4 bits.
        {"2F32032533139342DFDC1C35", "urn:epc:tag:usdod-96:3.2S194.12345678901",
         "urn:epc:id:usdod:2S194.12345678901"},
        {"2FF573831585748000000000", "urn:epc:tag:usdod-96:15.W81XWH.0",
         "urn:epc:id:usdod:W81XWH.0"},
    };
    for (const Example& e : examples) {
        expectUris(e);
    }
}

// The number rules: which fields are zero-padded to their digits and which are plain integers,
// the ends of each range, and the filter value.
TEST(Gs1Examples, NumberFields) {
    const Example examples[] = {
        // SGLN-96 without extension: the extension is 0.
        {"3214257BF460720000000000", "urn:epc:tag:sgln-96:0.0614141.12345.0",
         "urn:epc:id:sgln:0614141.12345.0"},
        // A 12-digit company prefix leaves the location reference no digits.
        {"3220393243F1640000000000", "urn:epc:tag:sgln-96:1.061414112345..0",
         "urn:epc:id:sgln:061414112345..0"},
        {"3220393243F1640000000007", "urn:epc:tag:sgln-96:1.061414112345..7",
         "urn:epc:id:sgln:061414112345..7"},
        // Indicator digit 0 stays at the front of the item reference; serial 0.
        {"3034257BF40C0E4000000000", "urn:epc:tag:sgtin-96:1.0614141.012345.0",
         "urn:epc:id:sgtin:0614141.012345.0"},
        // Company prefix 000001 and item reference 0000001 padded; the largest serial, filter 7.
        {"30F800004000007FFFFFFFFF", "urn:epc:tag:sgtin-96:7.000001.0000001.274877906943",
         "urn:epc:id:sgtin:000001.0000001.274877906943"},
        // Partition 0: a 12-digit prefix and the indicator digit alone.
        {"3040393243F1660000000001", "urn:epc:tag:sgtin-96:2.061414112345.8.1",
         "urn:epc:id:sgtin:061414112345.8.1"},
        // SSCC extension digit 0 kept in front of the serial reference.
        {"31D4257BF4075BCD15000000", "urn:epc:tag:sscc-96:6.0614141.0123456789",
         "urn:epc:id:sscc:0614141.0123456789"},
        {"31583BF98000000001000000", "urn:epc:tag:sscc-96:2.061414.00000000001",
         "urn:epc:id:sscc:061414.00000000001"},
        // GIAI-96 asset reference: an integer, no leading zeros, up to its 62 bits.
        {"3414257BF400000000000000", "urn:epc:tag:giai-96:0.0614141.0",
         "urn:epc:id:giai:0614141.0"},
        {"34183BF9BFFFFFFFFFFFFFFF", "urn:epc:tag:giai-96:0.061414.4611686018427387903",
         "urn:epc:id:giai:061414.4611686018427387903"},
        {"350000000000000000000000", "urn:epc:tag:gid-96:0.0.0", "urn:epc:id:gid:0.0.0"},
        {"35000006300044B2540BE3FF", "urn:epc:tag:gid-96:99.1099.9999999999",
         "urn:epc:id:gid:99.1099.9999999999"},
        {"35FFFFFFFFFFFFFFFFFFFFFF", "urn:epc:tag:gid-96:268435455.16777215.68719476735",
         "urn:epc:id:gid:268435455.16777215.68719476735"},
    };
    for (const Example& e : examples) {
        expectUris(e);
    }
}

// String fields: the seven characters a URI escapes, the others as they are, a field filled to
// its last character with no end marker, the longest GIAI-202 references, SGLN-195's "0".
TEST(Gs1Examples, StringFields) {
    const Example examples[] = {
        {"3674257BF7194E51254CBDE3E7E0000000000000000000000000",
         "urn:epc:tag:sgtin-198:3.0614141.812345.%22%25%26%2F%3C%3E%3F",
         "urn:epc:id:sgtin:0614141.812345.%22%25%26%2F%3C%3E%3F"},
        {"3674257BF7194E50A750A552B58B573A76F6FFAB4C1C80000000",
         "urn:epc:tag:sgtin-198:3.0614141.812345.!'()*+,-.:;=_zZ09",
         "urn:epc:id:sgtin:0614141.812345.!'()*+,-.:;=_zZ09"},
        {"3674257BF7194E60C287122C68F224CA97326CE9F428D2A75000",
         "urn:epc:tag:sgtin-198:3.0614141.812345.ABCDEFGHIJKLMNOPQRST",
         "urn:epc:id:sgtin:0614141.812345.ABCDEFGHIJKLMNOPQRST"},
        {"3860393243F1670E2C7932E6CFA34EAD7B36EEDFC38F20000000",
         "urn:epc:tag:giai-202:3.061414112345.abcdefghijklmnopqr",
         "urn:epc:id:giai:061414112345.abcdefghijklmnopqr"},
        {"38783BF9A0C287122C68F224CA97326CE9F428D2A752AD6AF600",
         "urn:epc:tag:giai-202:3.061414.ABCDEFGHIJKLMNOPQRSTUVWX",
         "urn:epc:id:giai:061414.ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"3974257BF46072C0000000000000000000000000000000000000",
         "urn:epc:tag:sgln-195:3.0614141.12345.0", "urn:epc:id:sgln:0614141.12345.0"},
    };
    for (const Example& e : examples) {
        expectUris(e);
    }
}

// ADI-var: 6-bit characters, each field as long as its end marker says; '#' only at the front of
// the serial; the filter value 6 bits.
TEST(Gs1Examples, AdiFields) {
    const Example examples[] = {
        // A DoDAAC, no part number, a serial led by '#'.
        {"3BFD7E316172008C1B71BF200000", "urn:epc:tag:adi-var:63.W81XWH..%23A-1%2F2",
         "urn:epc:id:adi:W81XWH..%23A-1%2F2"},
        // The longest part number and serial: 434 bits in 28 words.
        {"3B020C41083C904104104104104104104104104104104104104104104104004D34D34D34D34D34D34D34D34D3"
         "4D34D34D34D34D34D300000",
         "urn:epc:tag:adi-var:0.1ABC2.PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP."
         "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
         "urn:epc:id:adi:1ABC2.PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP.SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"},
        // 146 bits in whole bytes instead of words.
        {"3B0E0CF5E76C9047759AD00373DC7602E72000", "urn:epc:tag:adi-var:3.35962.PQ7VZ4.M37GXB92",
         "urn:epc:id:adi:35962.PQ7VZ4.M37GXB92"},
    };
    for (const Example& e : examples) {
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
