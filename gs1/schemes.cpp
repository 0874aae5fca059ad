#include "gs1/schemes.h"

namespace vq::gs1 {

namespace {

// The company prefix takes 6 to 12 digits; what it leaves of a fixed total goes to the field
// after it. Rows by partition value 0 to 6.

// SGTIN: indicator digit and item reference (13 digits with the prefix), 44 bits.
constexpr PartitionTable kSgtinTable{{{40, 12, 4, 1},
                                      {37, 11, 7, 2},
                                      {34, 10, 10, 3},
                                      {30, 9, 14, 4},
                                      {27, 8, 17, 5},
                                      {24, 7, 20, 6},
                                      {20, 6, 24, 7}}};

// SSCC: extension digit and serial reference (17 digits with the prefix), 58 bits; GSRN and
// GSRNP share it for their service reference.
constexpr PartitionTable kSsccTable{{{40, 12, 18, 5},
                                     {37, 11, 21, 6},
                                     {34, 10, 24, 7},
                                     {30, 9, 28, 8},
                                     {27, 8, 31, 9},
                                     {24, 7, 34, 10},
                                     {20, 6, 38, 11}}};

// SGLN location reference (12 digits with the prefix; none beside a 12-digit prefix), 41 bits;
// GDTI's document type and SGCN's coupon reference share it.
constexpr PartitionTable kSglnTable{{{40, 12, 1, 0},
                                     {37, 11, 4, 1},
                                     {34, 10, 7, 2},
                                     {30, 9, 11, 3},
                                     {27, 8, 14, 4},
                                     {24, 7, 17, 5},
                                     {20, 6, 21, 6}}};

// GRAI asset type: the SGTIN's bits, one digit fewer (the GRAI's leading zero is not encoded).
constexpr PartitionTable kGraiTable{{{40, 12, 4, 0},
                                     {37, 11, 7, 1},
                                     {34, 10, 10, 2},
                                     {30, 9, 14, 3},
                                     {27, 8, 17, 4},
                                     {24, 7, 20, 5},
                                     {20, 6, 24, 6}}};

// GIAI-96 individual asset reference as an integer, 82 bits with the prefix.
constexpr PartitionTable kGiai96Table{{{40, 12, 42, 13},
                                       {37, 11, 45, 14},
                                       {34, 10, 48, 15},
                                       {30, 9, 52, 16},
                                       {27, 8, 55, 17},
                                       {24, 7, 58, 18},
                                       {20, 6, 62, 19}}};

// GIAI-202 individual asset reference as characters (30 with the prefix), 188 bits.
constexpr PartitionTable kGiai202Table{{{40, 12, 148, 18},
                                        {37, 11, 151, 19},
                                        {34, 10, 154, 20},
                                        {30, 9, 158, 21},
                                        {27, 8, 161, 22},
                                        {24, 7, 164, 23},
                                        {20, 6, 168, 24}}};

// CPI-96 component/part reference as an integer, 51 bits with the prefix.
constexpr PartitionTable kCpi96Table{{{40, 12, 11, 3},
                                      {37, 11, 14, 4},
                                      {34, 10, 17, 5},
                                      {30, 9, 21, 6},
                                      {27, 8, 24, 7},
                                      {24, 7, 27, 8},
                                      {20, 6, 31, 9}}};

constexpr Segment filter3{Coding::Filter, 3};
constexpr Segment partition(const PartitionTable& table) {
    return {Coding::Partition, 0, 0, &table};
}
constexpr Segment integer(std::uint8_t bits) {
    return {Coding::Integer, bits};
}
constexpr Segment string(std::uint8_t bits, std::uint8_t maxChars) {
    return {Coding::String, bits, maxChars};
}
constexpr Segment reserved(std::uint8_t bits) {
    return {Coding::Reserved, bits};
}

using Names = std::array<std::string_view, 3>;
constexpr Names kCompanyItemSerial{"companyPrefix", "itemReference", "serial"};
constexpr Names kCompanyLocationExtension{"companyPrefix", "locationReference", "extension"};
constexpr Names kCompanyAssetTypeSerial{"companyPrefix", "assetType", "serial"};
constexpr Names kCompanyAsset{"companyPrefix", "individualAssetReference"};
constexpr Names kCompanyDocumentSerial{"companyPrefix", "documentType", "serial"};
constexpr Names kCompanyService{"companyPrefix", "serviceReference"};
constexpr Names kSscc{"companyPrefix", "serialReference"};
constexpr Names kGid{"generalManagerNumber", "objectClass", "serial"};
constexpr Names kSgcn{"companyPrefix", "couponReference", "serial"};
constexpr Names kCpi{"companyPrefix", "componentPartReference", "serial"};
constexpr Names kAdi{"cageOrDodaac", "partNumber", "serial"};
constexpr Names kUsdod{"cageOrDodaac", "serial"};

// ADI-var: at most 32 characters of part number and 30 of serial, each with its end marker.
constexpr Segment kAdiFilter{Coding::Filter, 6};
constexpr Segment kAdiCage{Coding::Cage, 36};
constexpr Segment kAdiPartNumber{Coding::SixBitString, 0, 32, nullptr, 0, false};
constexpr Segment kAdiSerial{Coding::SixBitString, 0, 30, nullptr, 1, true};
// USDOD-96: a 4-bit filter, the CAGE code or DoDAAC in 8-bit characters.
constexpr Segment kUsdodFilter{Coding::Filter, 4};
constexpr Segment kUsdodCage{Coding::Cage, 48};
constexpr std::uint16_t kAdiMostBits = 8 + 6 + 36 + (32 + 1) * 6 + (30 + 1) * 6;

// clang-format off
constexpr Layout kLayouts[] = {
    {Scheme::Sgtin96,  0x30,  96, false, "sgtin", "sgtin-96",  kCompanyItemSerial,
     {filter3, partition(kSgtinTable), integer(38)}, 3},
    {Scheme::Sgtin198, 0x36, 198, false, "sgtin", "sgtin-198", kCompanyItemSerial,
     {filter3, partition(kSgtinTable), string(140, 20)}, 3},
    {Scheme::Sscc96,   0x31,  96, false, "sscc",  "sscc-96",   kSscc,
     {filter3, partition(kSsccTable), reserved(24)}, 3},
    {Scheme::Sgln96,   0x32,  96, false, "sgln",  "sgln-96",   kCompanyLocationExtension,
     {filter3, partition(kSglnTable), integer(41)}, 3},
    {Scheme::Sgln195,  0x39, 195, false, "sgln",  "sgln-195",  kCompanyLocationExtension,
     {filter3, partition(kSglnTable), string(140, 20)}, 3},
    {Scheme::Grai96,   0x33,  96, false, "grai",  "grai-96",   kCompanyAssetTypeSerial,
     {filter3, partition(kGraiTable), integer(38)}, 3},
    {Scheme::Grai170,  0x37, 170, false, "grai",  "grai-170",  kCompanyAssetTypeSerial,
     {filter3, partition(kGraiTable), string(112, 16)}, 3},
    {Scheme::Giai96,   0x34,  96, false, "giai",  "giai-96",   kCompanyAsset,
     {filter3, {Coding::PartitionUnpadded, 0, 0, &kGiai96Table}}, 2},
    {Scheme::Giai202,  0x38, 202, false, "giai",  "giai-202",  kCompanyAsset,
     {filter3, {Coding::PartitionString, 0, 0, &kGiai202Table}}, 2},
    // Plain integers, no filter value.
    {Scheme::Gid96,    0x35,  96, false, "gid",   "gid-96",    kGid,
     {integer(28), integer(24), integer(36)}, 3},
    {Scheme::Gdti96,   0x2C,  96, false, "gdti",  "gdti-96",   kCompanyDocumentSerial,
     {filter3, partition(kSglnTable), integer(41)}, 3},
    {Scheme::Gdti174,  0x3E, 174, false, "gdti",  "gdti-174",  kCompanyDocumentSerial,
     {filter3, partition(kSglnTable), string(119, 17)}, 3},
    {Scheme::Gsrn96,   0x2D,  96, false, "gsrn",  "gsrn-96",   kCompanyService,
     {filter3, partition(kSsccTable), reserved(24)}, 3},
    {Scheme::Gsrnp96,  0x2E,  96, false, "gsrnp", "gsrnp-96",  kCompanyService,
     {filter3, partition(kSsccTable), reserved(24)}, 3},
    {Scheme::Sgcn96,   0x3F,  96, false, "sgcn",  "sgcn-96",   kSgcn,
     {filter3, partition(kSglnTable), {Coding::NumericString, 41}}, 3},
    {Scheme::Cpi96,    0x3C,  96, false, "cpi",   "cpi-96",    kCpi,
     {filter3, {Coding::PartitionUnpadded, 0, 0, &kCpi96Table}, integer(31)}, 3},
    {Scheme::AdiVar,   0x3B, kAdiMostBits, true, "adi", "adi-var", kAdi,
     {kAdiFilter, kAdiCage, kAdiPartNumber, kAdiSerial}, 4},
    {Scheme::Usdod96,  0x2F,  96, false, "usdod", "usdod-96",  kUsdod,
     {kUsdodFilter, kUsdodCage, integer(36)}, 3},
};
// clang-format on

// Every header byte straight to its layout: the decoder looks one up per EPC.
struct HeaderIndex {
    std::array<const Layout*, 256> byHeader{};
    std::array<const Layout*, 256> byScheme{};
    constexpr HeaderIndex() {
        for (const Layout& layout : kLayouts) {
            byHeader[layout.header] = &layout;
            byScheme[static_cast<std::size_t>(layout.scheme)] = &layout;
        }
    }
};
constexpr HeaderIndex kIndex;

} // namespace

const Layout* layoutForHeader(std::uint8_t header) {
    return kIndex.byHeader[header];
}

const Layout* layoutOf(Scheme scheme) {
    return kIndex.byScheme[static_cast<std::size_t>(scheme)];
}

} // namespace vq::gs1
