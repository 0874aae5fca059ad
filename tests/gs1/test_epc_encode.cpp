// URIs to EPC bank contents, held to the decoder: every example of gs1_examples.h encodes to its
// bytes (padded to whole words) from both URIs, and decodes back to the URI it came from; every
// URI that cannot be encoded is refused naming its field; the serial template of a commissioning
// run.
#include "gs1/epc_encode.h"

#include "gs1_examples.h"

#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using namespace vq::gs1;
using namespace vq::gs1::test;

namespace {

// The example's bytes as a tag stores them: zero bytes up to a whole word.
std::string wordPadded(std::string hex) {
    // Four hex digits make one 16-bit word. The ADI example given in whole bytes has 38 digits and
    // grows to 40, and a 24-digit EPC stays as it is.
    while (hex.size() % 4 != 0) {
        hex += '0';
    }
    return hex;
}

// The tables hold upper-case digits without separators, and the comparisons are exact, so they
// count on toHex writing that same form.
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    return vq::proto::toHex(bytes);
}

TEST(Gs1Encode, EveryExampleFromBothUrisAndBack) {
    // The four arrays differ in length and therefore in type; viewing each as a span lets one loop
    // walk them all without copying.
    for (const auto& table :
         {std::span<const Example>(kSchemeExamples), std::span<const Example>(kNumberFieldExamples),
          std::span<const Example>(kStringFieldExamples), std::span<const Example>(kAdiExamples)}) {
        for (const Example& e : table) {
            // A tag URI carries its own filter value, so no filter argument is passed here.
            const EncodeResult fromTag = encode(e.tagUri);
            ASSERT_TRUE(fromTag.ok()) << e.tagUri << ": " << fromTag.error;
            EXPECT_EQ(hexOf(fromTag.epc), wordPadded(e.hex)) << e.tagUri;
            EXPECT_EQ(tagUri(fromTag.epc), e.tagUri);

            // The pure identity URI takes the filter value given, in its scheme's 96-bit form
            // where it has one; a field that form cannot hold is refused by name.
            const DecodedEpc decoded = decode(fromTag.epc);
            // A negative decoded filter means the scheme has none, as with gid. It must become 0
            // here, because a filter of -1 is refused as out of range and gid refuses a filter of
            // 1.
            const EncodeResult fromPure =
                encode(e.pureUri, decoded.filter < 0 ? 0 : decoded.filter);
            const std::string_view name = encodingName(decoded.scheme);
            // These encodings are the ones a pure identity URI leads back to, so the bytes must
            // equal the table's. The longer ones, such as sgtin-198, need the other two branches,
            // since their URI is tried in the 96-bit form first.
            if (name.ends_with("-96") || name == "adi-var") {
                ASSERT_TRUE(fromPure.ok()) << e.pureUri << ": " << fromPure.error;
                EXPECT_EQ(hexOf(fromPure.epc), wordPadded(e.hex)) << e.pureUri;
            } else if (fromPure.ok()) {
                // 12 bytes are 96 bits. The table's hex is of the longer encoding and cannot be
                // compared, so the identity is read back instead. GIAI reference 12345400 takes
                // this path: it is a plain integer that fits giai-96, though its row is giai-202.
                EXPECT_EQ(fromPure.epc.size(), 12u) << e.pureUri;
                EXPECT_EQ(pureIdentityUri(fromPure.epc), e.pureUri);
            } else {
                // In these examples only the last field can fail to fit the 96-bit form: GDTI
                // serial 006847 has leading zeros, and SGTIN serial Mw%3C%3E%2F is not a number.
                // The message must open with that field and also mention the longer encoding the
                // example came from.
                const std::string field(fieldName(decoded.scheme, decoded.fieldCount - 1));
                EXPECT_TRUE(fromPure.error.starts_with(field + ": ")) << fromPure.error;
                EXPECT_NE(fromPure.error.find(std::string(name)), std::string::npos)
                    << fromPure.error;
            }
        }
    }
}

// The filter is the three bits after the 8-bit header, so only the second byte differs: 0x74 is
// 011 101 00, filter 3 and partition 5, while 0x14 is 000 101 00, filter 0. Leaving the argument
// out means filter 0.
TEST(Gs1Encode, PureIdentityTakesTheFilterGiven) {
    const EncodeResult r = encode("urn:epc:id:sgtin:0614141.812345.6789", 3);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(hexOf(r.epc), "3074257BF7194E4000001A85");
    EXPECT_EQ(hexOf(encode("urn:epc:id:sgtin:0614141.812345.6789").epc),
              "3014257BF7194E4000001A85");
    // Filter values past 7 where the scheme has the bits for them.
    EXPECT_TRUE(encode("urn:epc:id:usdod:W81XWH.0", 15).ok());
    EXPECT_TRUE(encode("urn:epc:id:adi:W81XWH..%23A-1%2F2", 63).ok());
}

TEST(Gs1Encode, RefusalsNameTheField) {
    struct Row {
        const char* uri;
        int filter;
        const char* error; // the start of the message
    };
    // The filter column matters for the pure identity rows; tag URIs state theirs in the text and
    // pass 0. Number limits sit one past the largest value: 274877906944 is 2 to the 38th, and
    // 268435456 is 2 to the 28th. Digit counts depend on the company prefix: an SGTIN shares 13
    // digits between prefix and item reference, so 7 leave 6 and 81234 is one short.
    const Row rows[] = {
        // The scheme.
        {"urn:epc:tag:sgtin-97:3.0614141.812345.6789", 0,
         "scheme: 'sgtin-97' is none of sgtin-96,"},
        {"urn:epc:id:sgtn:0614141.812345.6789", 0, "scheme: 'sgtn' is none of sgtin, sscc,"},
        {"urn:epc:raw:96.x3074257BF7194E4000001A85", 0, "scheme: "},
        {"urn:epc:tag:sgtin-96", 0, "scheme: sgtin-96 needs its fields"},
        {"urn:epc:tag:sgtin-96:3.0614141.812345", 0, "scheme: sgtin-96 has the fields"},
        {"3074257BF7194E4000001A85", 0, "scheme: "},
        // The filter value.
        {"urn:epc:tag:sgtin-96:8.0614141.812345.6789", 0, "filter: 8 is more than"},
        {"urn:epc:tag:sgtin-96:03.0614141.812345.6789", 0, "filter: '03' has a leading zero"},
        {"urn:epc:tag:sgtin-96:x.0614141.812345.6789", 0, "filter: 'x' is not a number"},
        {"urn:epc:id:sgtin:0614141.812345.6789", 8, "filter: 8 is outside 0 to 7"},
        {"urn:epc:id:sgtin:0614141.812345.6789", -1, "filter: -1 is outside 0 to 7"},
        {"urn:epc:id:usdod:W81XWH.0", 16, "filter: 16 is outside 0 to 15"},
        {"urn:epc:id:gid:95100000.12345.400", 1, "filter: gid has no filter value"},
        // Company prefix and the references beside it.
        {"urn:epc:tag:sgtin-96:3.06141.8123456.6789", 0, "companyPrefix: '06141' is no company"},
        {"urn:epc:tag:sgtin-96:3.0614141412345.8.6789", 0, "companyPrefix: "},
        {"urn:epc:tag:sgtin-96:3.061414A.812345.6789", 0, "companyPrefix: "},
        {"urn:epc:tag:sgtin-96:3.0614141.81234.6789", 0,
         "itemReference: '81234' must be 6 digits beside a 7-digit company prefix"},
        {"urn:epc:tag:sscc-96:3.0614141.123456789", 0, "serialReference: "},
        {"urn:epc:tag:sgln-96:1.061414112345.0.0", 0, "locationReference: '0' must be 0 digits"},
        {"urn:epc:tag:giai-96:0.0614141.12345678901234567890", 0, "individualAssetReference: "},
        {"urn:epc:tag:giai-96:0.061414112345.01", 0, "individualAssetReference: '01' has a lead"},
        {"urn:epc:tag:cpi-96:3.0614141.123456789.1", 0,
         "componentPartReference: 123456789 has more than the 8 digits"},
        // Integers: too large for their bits, leading zeros, not digits.
        {"urn:epc:tag:sgtin-96:3.0614141.812345.274877906944", 0,
         "serial: 274877906944 is more than its 38 bits hold (at most 274877906943)"},
        {"urn:epc:id:sgtin:0614141.812345.99999999999999999999999", 0, "serial: "},
        {"urn:epc:tag:sgtin-96:3.0614141.812345.06789", 0, "serial: '06789' has a leading zero"},
        {"urn:epc:id:sgtin:0614141.812345.ABC", 0, "serial: 'ABC' is not a number"},
        {"urn:epc:tag:gid-96:268435456.0.0", 0, "generalManagerNumber: 268435456 is more than"},
        // Characters.
        {"urn:epc:tag:sgtin-198:3.0614141.812345.A/B", 0, "serial: '/' is written %2F in a URI"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.A%2fB", 0, "serial: '%2f' is no escape"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.A%41", 0,
         "serial: '%41' escapes a character written as itself"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.A%2", 0, "serial: '%2' is no escape"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.A%23B", 0, "serial: '#' is not among the GS1"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.A B", 0, "serial: ' ' is not among the GS1"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.", 0, "serial: '' must be 1 to 20 characters"},
        {"urn:epc:tag:sgtin-198:3.0614141.812345.ABCDEFGHIJKLMNOPQRSTU", 0,
         "serial: 'ABCDEFGHIJKLMNOPQRSTU' must be 1 to 20 characters"},
        {"urn:epc:tag:sgcn-96:3.4012345.67890.0123456789012", 0,
         "serial: '0123456789012' must be 1 to 12 digits"},
        {"urn:epc:tag:adi-var:3.35962.PQ7VZ4.M37%23GXB92", 0, "serial: '#' may only lead"},
        {"urn:epc:tag:adi-var:3.35962.PQ7VZ4.%23", 0, "serial: '%23' must be 1 to 30 characters"},
        {"urn:epc:tag:adi-var:3.35962.pq.M37", 0, "partNumber: 'p' is none of A-Z, 0-9"},
        {"urn:epc:tag:adi-var:3.3596.PQ7VZ4.M37", 0, "cageOrDodaac: '3596' is no CAGE code"},
        {"urn:epc:tag:usdod-96:3.2s194.1", 0, "cageOrDodaac: '2s194' is no CAGE code"},
    };
    for (const Row& row : rows) {
        const EncodeResult r = encode(row.uri, row.filter);
        EXPECT_FALSE(r.ok()) << row.uri;
        // A refusal must leave no bytes behind, so that a partly built EPC can never be taken for
        // a result.
        EXPECT_TRUE(r.epc.empty()) << row.uri;
        // Only the start is compared, which fixes the field name and the reason but leaves the
        // rest of the wording free to change.
        EXPECT_TRUE(r.error.starts_with(row.error)) << row.uri << "\n  said: " << r.error;
    }
}

TEST(Gs1SerialTemplate, SerialsFillTheirField) {
    const auto parsed = SerialTemplate::parse("urn:epc:tag:sgtin-96:3.0614141.812345.{serial}");
    // parse returns either the template or an error string. The streamed std::get is evaluated
    // only when the assertion fails; with a template inside it would throw.
    ASSERT_TRUE(std::holds_alternative<SerialTemplate>(parsed)) << std::get<std::string>(parsed);
    // A reference into parsed, which must therefore outlive it.
    const auto& sgtin = std::get<SerialTemplate>(parsed);
    EXPECT_EQ(sgtin.fieldName(), "serial");
    EXPECT_EQ(sgtin.uri(6789), "urn:epc:tag:sgtin-96:3.0614141.812345.6789");
    EXPECT_EQ(hexOf(sgtin.epc(6789).epc), "3074257BF7194E4000001A85");
    // The template parses without knowing which serials will come, so the range is checked for
    // each one: 274877906943 fills the 38 bits and the next number is refused.
    EXPECT_TRUE(sgtin.epc(274877906943).ok());
    EXPECT_TRUE(sgtin.epc(274877906944).error.starts_with("serial: 274877906944 is more than"));

    // A reference of fixed digits: the serial is padded to what the template leaves it.
    const auto sscc =
        std::get<SerialTemplate>(SerialTemplate::parse("urn:epc:tag:sscc-96:3.0614141.1{serial}"));
    EXPECT_EQ(sscc.fieldName(), "serialReference");
    // Beside a 7-digit prefix the SSCC reference has 10 digits. The template's 1 takes the first,
    // so 42 is padded to the nine that remain: 000000042. The SGTIN serial above is a plain
    // integer and gets no padding.
    EXPECT_EQ(sscc.uri(42), "urn:epc:tag:sscc-96:3.0614141.1000000042");
    EXPECT_EQ(tagUri(sscc.epc(42).epc), "urn:epc:tag:sscc-96:3.0614141.1000000042");
    EXPECT_TRUE(sscc.epc(999999999).ok());
    // Ten digits do not fit the nine left. Without this refusal the reference would grow to 11
    // digits.
    EXPECT_EQ(sscc.epc(1000000000).error,
              "serialReference: serial 1000000000 has more than the 9 digits the template "
              "leaves it");
}

TEST(Gs1SerialTemplate, RefusesWhatCannotHoldASerial) {
    // Each of these must fail in parse, before any serial is supplied. In the SSCC row the fixed
    // text already uses all 10 digits of the reference. Standing in the last field is not enough:
    // the SGLN extension is refused, while the SSCC serialReference is accepted in the test above.
    const std::pair<const char*, const char*> rows[] = {
        {"urn:epc:tag:sgtin-96:3.0614141.812345.6789", "the template needs {serial} exactly once"},
        {"urn:epc:tag:sgtin-96:3.0614141.{serial}.{serial}", "the template needs {serial}"},
        {"urn:epc:id:sgtin:0614141.812345.{serial}", "the template is a tag URI"},
        {"urn:epc:tag:sgtin-96:{serial}.0614141.812345.1", "{serial} must stand in a field"},
        {"urn:epc:tag:sgtin-96:3.0614141.812345.{serial}0", "{serial} must end its field"},
        {"urn:epc:tag:sgtin-96:3.06141.812345.{serial}", "companyPrefix: '06141' is no company"},
        {"urn:epc:tag:sscc-96:3.0614141.1234567890{serial}", "serialReference: no digit left"},
        {"urn:epc:tag:sgtin-97:3.0614141.812345.{serial}", "scheme: 'sgtin-97' is none of"},
        // A serial anywhere else would make EPCs of other items.
        {"urn:epc:tag:sgtin-96:3.0614141.{serial}.1",
         "{serial} must stand in the serial field, not in itemReference"},
        {"urn:epc:tag:sgln-96:3.0614141.12345.{serial}",
         "{serial} must stand in the serial field, not in extension"},
    };
    for (const auto& [uri, error] : rows) {
        const auto parsed = SerialTemplate::parse(uri);
        // Stops at the first template that is wrongly accepted, since std::get for the string
        // below would throw on it.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << uri;
        EXPECT_TRUE(std::get<std::string>(parsed).starts_with(error))
            << uri << "\n  said: " << std::get<std::string>(parsed);
    }
}

} // namespace
