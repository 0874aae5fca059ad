// The other direction of epc_uri.h: a GS1 EPC URI encoded into the bytes a tag stores,
//   urn:epc:tag:sgtin-96:3.0614141.812345.6789  ->  3074257BF7194E4000001A85
// by the same coding tables the decoder reads (schemes.h), so that decoding what encode() made
// gives the URI back.
//
// A tag URI names its encoding and filter value. A pure identity URI (urn:epc:id:sgtin:...)
// takes the filter value given here and its scheme's 96-bit encoding where it has one (adi-var
// for ADI). The URI is read as the decoder writes it: every field with the digits the scheme
// wants (no leading zeros on integers, the padded references with all their digits), the
// characters " % & / < > ? and # as %22 %25 %26 %2F %3C %3E %3F %23 (upper-case hex) and no other
// escapes. Anything else is refused with a message that names the field.
//
// Pure functions; they throw nothing but std::bad_alloc.
#pragma once

#include "gs1/epc_uri.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vq::gs1 {

struct EncodeResult {
    // The EPC padded with zero bits to whole 16-bit words, as a tag's EPC bank holds it.
    std::vector<std::uint8_t> epc;
    // Empty on success; otherwise what is wrong, the field named first ("serial: ...").
    std::string error;

    bool ok() const { return error.empty(); }
};

EncodeResult encode(std::string_view uri, int pureIdentityFilter = 0);

// A tag URI with the text {serial} in place of (or at the end of) its serial field (the serial;
// the serial reference of an SSCC; the individual asset reference of a GIAI, the service
// reference of a GSRN), the template of a commissioning run:
// urn:epc:tag:sgtin-96:1.0614141.812345.{serial}. In a field written with a fixed number of
// digits (an SSCC's serial reference) the serial is padded with zeros to fill them.
class SerialTemplate {
public:
    static constexpr std::string_view kPlaceholder = "{serial}";

    // The template, or what is wrong with it.
    static std::variant<SerialTemplate, std::string> parse(std::string_view uri);

    const std::string& text() const { return text_; }
    // The name of the field the serial goes into ("serial", "serialReference", ...).
    std::string_view fieldName() const { return fieldName_; }
    // The tag URI of one serial (valid or not), and its EPC.
    std::string uri(std::uint64_t serial) const;
    EncodeResult epc(std::uint64_t serial) const;
    // The digits the serial is padded to; 0 where it is written without padding.
    std::size_t width() const { return width_; }

private:
    std::string text_;
    std::string fieldName_;
    std::size_t width_ = 0; // digits to pad the serial to; 0: none
};

} // namespace vq::gs1
