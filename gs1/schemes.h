// How each EPC scheme lays out its bits, from the coding tables of the GS1 EPC Tag Data
// Standard: the header that names it, its length, and its fields in order. The decoder is
// driven by these tables alone.
#pragma once

#include "gs1/epc_uri.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vq::gs1 {

// One row of a partition table: how the company prefix and the field after it share their bits
// and their digits (for a string field, its most characters).
struct PartitionRow {
    std::uint8_t companyBits;
    std::uint8_t companyDigits;
    std::uint8_t referenceBits;
    std::uint8_t referenceDigits;
};
// Indexed by the 3-bit partition value; 7 has no row.
using PartitionTable = std::array<PartitionRow, 7>;

enum class Coding : std::uint8_t {
    Filter,
    // Partition value, company prefix and the reference after it, both zero-padded to their
    // digit counts.
    Partition,
    // As Partition, the reference an integer without leading zeros (GIAI-96, CPI-96).
    PartitionUnpadded,
    // As Partition, the reference a string field (GIAI-202).
    PartitionString,
    // An unsigned integer in decimal without leading zeros.
    Integer,
    // 7-bit characters of the GS1 set, ended by zero bits where shorter than the field.
    String,
    // Digits, kept with their leading zeros by a "1" put in front before encoding (SGCN-96).
    NumericString,
    // Bits the scheme leaves unused: zero.
    Reserved,
    // A CAGE code or DoDAAC in six characters of bits/6 bits each (6-bit or ISO 646), a
    // 5-character CAGE code led by a space.
    Cage,
    // 6-bit characters up to an all-zero one, between minChars and maxChars of them; with
    // leadingHash the first may be '#', which the count leaves out.
    SixBitString,
};

struct Segment {
    Coding coding;
    std::uint8_t bits = 0;     // unused by the partition codings (the table says) and SixBitString
    std::uint8_t maxChars = 0; // String and SixBitString
    const PartitionTable* table = nullptr;
    std::uint8_t minChars = 0; // SixBitString
    bool leadingHash = false;  // SixBitString
};

struct Layout {
    Scheme scheme;
    std::uint8_t header;
    std::uint16_t bits; // the header included; the most it may take where it varies
    bool variableLength;
    std::string_view idName;  // urn:epc:id:<idName>:
    std::string_view tagName; // urn:epc:tag:<tagName>:
    std::array<std::string_view, 3> fieldNames;
    std::array<Segment, 4> segments;
    std::uint8_t segmentCount;
};

// The layout named by the first byte of an EPC; nullptr for a header of no scheme decoded here.
const Layout* layoutForHeader(std::uint8_t header);
// nullptr for Scheme::Raw.
const Layout* layoutOf(Scheme scheme);

} // namespace vq::gs1
