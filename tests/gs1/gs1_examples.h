// EPCs with their tag and pure identity URIs, for the tests of both directions. The SGTIN-96
// example is the one the GS1 EPC Tag Data Standard publishes, bits and URIs. The other schemes
// use the standard's example URIs (and a few values of our own), with their bits worked out by
// hand from the coding tables: header, filter, partition value, the company prefix and the next
// field in the widths of the partition row, then the serial or string field, zero bits to the
// end of the last 16-bit word.
#pragma once

namespace vq::gs1::test {

struct Example {
    const char* hex;
    const char* tagUri;
    const char* pureUri;
};

inline constexpr Example kSchemeExamples[] = {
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
    {"3774257BF40C0E59B2C2BF1000000000000000000000", "urn:epc:tag:grai-170:3.0614141.12345.32a%2Fb",
     "urn:epc:id:grai:0614141.12345.32a%2Fb"},
    {"3474257BF40000000000162E", "urn:epc:tag:giai-96:3.0614141.5678",
     "urn:epc:id:giai:0614141.5678"},
    {"3874257BF58B266D1AB460C00000000000000000000000000000",
     "urn:epc:tag:giai-202:3.0614141.12345400", "urn:epc:id:giai:0614141.12345400"},
    {"355AB1C60003039000000190", "urn:epc:tag:gid-96:95100000.12345.400",
     "urn:epc:id:gid:95100000.12345.400"},
    {"2C74257BF460720000000190", "urn:epc:tag:gdti-96:3.0614141.12345.400",
     "urn:epc:id:gdti:0614141.12345.400"},
    {"3E74257BF46072C183670D1B80000000000000000000", "urn:epc:tag:gdti-174:3.0614141.12345.006847",
     "urn:epc:id:gdti:0614141.12345.006847"},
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
    {"2FF573831585748000000000", "urn:epc:tag:usdod-96:15.W81XWH.0", "urn:epc:id:usdod:W81XWH.0"},
};

// The number rules: which fields are zero-padded to their digits and which are plain integers,
// the ends of each range, and the filter value.
inline constexpr Example kNumberFieldExamples[] = {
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
    {"3414257BF400000000000000", "urn:epc:tag:giai-96:0.0614141.0", "urn:epc:id:giai:0614141.0"},
    {"34183BF9BFFFFFFFFFFFFFFF", "urn:epc:tag:giai-96:0.061414.4611686018427387903",
     "urn:epc:id:giai:061414.4611686018427387903"},
    {"350000000000000000000000", "urn:epc:tag:gid-96:0.0.0", "urn:epc:id:gid:0.0.0"},
    {"35000006300044B2540BE3FF", "urn:epc:tag:gid-96:99.1099.9999999999",
     "urn:epc:id:gid:99.1099.9999999999"},
    {"35FFFFFFFFFFFFFFFFFFFFFF", "urn:epc:tag:gid-96:268435455.16777215.68719476735",
     "urn:epc:id:gid:268435455.16777215.68719476735"},
};

// String fields: the seven characters a URI escapes, the others as they are, a field filled to
// its last character with no end marker, the longest GIAI-202 references, SGLN-195's "0".
inline constexpr Example kStringFieldExamples[] = {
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

// ADI-var: 6-bit characters, each field as long as its end marker says; '#' only at the front of
// the serial; the filter value 6 bits.
inline constexpr Example kAdiExamples[] = {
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

} // namespace vq::gs1::test
