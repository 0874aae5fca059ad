// What an EPC means: the binary encodings of the GS1 EPC Tag Data Standard (TDS) decoded into
// the URIs that name them,
//   pure identity URI  urn:epc:id:sgtin:0614141.812345.6789
//   tag URI            urn:epc:tag:sgtin-96:3.0614141.812345.6789   (with the filter value)
// from the bytes of a tag's EPC bank as the reader reports them (12 bytes for a 96-bit EPC; a
// longer scheme padded with zero bits to whole 16-bit words, as a tag stores it).
//
// Bytes that are not a valid encoding of a known scheme become the raw URI, for both forms:
//   urn:epc:raw:96.x3074257BF7194E4000001A85
// (the bit count, then every bit as upper-case hex). That happens for an unknown header, a
// partition value with no row, a number too large for its digits, a character field with a
// character outside its set, too many or none, or bits after its end, non-zero reserved or
// padding bits, and a length that does not fit the header. A decoded URI always accounts for every
// bit it was given; when it cannot, the raw URI does, so nothing is ever guessed or dropped.
//
// Pure functions, safe on any bytes: they read nothing outside the span, throw nothing but
// std::bad_alloc, and decode() allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vq::gs1 {

enum class Scheme : std::uint8_t {
    Raw, // no valid encoding of a known scheme
    Sgtin96,
    Sgtin198,
    Sscc96,
    Sgln96,
    Sgln195,
    Grai96,
    Grai170,
    Giai96,
    Giai202,
    Gid96,
    Gdti96,
    Gdti174,
    Gsrn96,
    Gsrnp96,
    Sgcn96,
    Cpi96,
    AdiVar,
    Usdod96,
};

// One identity field as the URI shows it before escaping: digits (zero-padded to their count
// where the standard pads them) or the characters of a string field.
class FieldText {
public:
    // Longest field: the 32-character part number of ADI-var.
    static constexpr std::size_t kCapacity = 32;

    std::string_view text() const { return {chars_.data(), size_}; }
    // False, and nothing added, where the text would not fit.
    bool append(std::string_view more) {
        if (more.size() > kCapacity - size_) {
            return false;
        }
        std::copy(more.begin(), more.end(), chars_.begin() + size_);
        size_ = static_cast<std::uint8_t>(size_ + more.size());
        return true;
    }

private:
    std::array<char, kCapacity> chars_{};
    std::uint8_t size_ = 0;
};

struct DecodedEpc {
    Scheme scheme = Scheme::Raw;
    // The filter value of the tag URI; -1 where the scheme has none (GID-96) and for raw.
    int filter = -1;
    // The identity fields in URI order, e.g. company prefix, item reference, serial of an SGTIN.
    std::uint8_t fieldCount = 0;
    std::array<FieldText, 3> fields{};

    std::string_view field(std::size_t i) const {
        return i < fieldCount && i < fields.size() ? fields[i].text() : std::string_view{};
    }
};

DecodedEpc decode(std::span<const std::uint8_t> epc);

// "sgtin" as in urn:epc:id:sgtin:…, and "sgtin-96" as in urn:epc:tag:sgtin-96:…; "raw" for Raw.
std::string_view identityName(Scheme scheme);
std::string_view encodingName(Scheme scheme);
// What DecodedEpc::fields[i] is, for JSON keys and column headings: "companyPrefix",
// "itemReference", "serial" and so on; empty past the scheme's fields.
std::string_view fieldName(Scheme scheme, std::size_t i);

std::string pureIdentityUri(std::span<const std::uint8_t> epc);
std::string tagUri(std::span<const std::uint8_t> epc);
// urn:epc:raw: whatever the bytes hold.
std::string rawUri(std::span<const std::uint8_t> epc);

// For a caller that decoded already, or that reuses one string for many EPCs: `decoded` must
// come from decode(epc) (the raw form is made from the bytes).
void appendPureIdentityUri(std::string& out, const DecodedEpc& decoded,
                           std::span<const std::uint8_t> epc);
void appendTagUri(std::string& out, const DecodedEpc& decoded, std::span<const std::uint8_t> epc);
void appendRawUri(std::string& out, std::span<const std::uint8_t> epc);

} // namespace vq::gs1
