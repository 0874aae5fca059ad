#include "gs1/epc_pattern.h"

#include "gs1_examples.h"
#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace vq::gs1 {
namespace {

std::vector<std::uint8_t> bytes(const char* hex) {
    return *proto::parseHex(hex);
}

bool matches(const char* pattern, const char* hex) {
    const auto parsed = EpcPattern::parse(pattern);
    EXPECT_TRUE(parsed.pattern) << pattern << ": " << parsed.error;
    return parsed.pattern && parsed.pattern->matches(bytes(hex));
}

// The TDS example EPC: urn:epc:tag:sgtin-96:3.0614141.812345.6789.
constexpr const char* kSgtin = "3074257BF7194E4000001A85";
// urn:epc:tag:gid-96:95100000.12345.400
constexpr const char* kGid = "355AB1C60003039000000190";

TEST(EpcPattern, ValuesStarsAndRangesSelectTags) {
    struct Case {
        const char* pattern;
        const char* hex;
        bool match;
    };
    const Case cases[] = {
        {"urn:epc:pat:sgtin-96:3.0614141.812345.6789", kSgtin, true},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.*", kSgtin, true},
        {"urn:epc:pat:sgtin-96:3.0614141.*.*", kSgtin, true},
        {"urn:epc:pat:sgtin-96:*.*.*.*", kSgtin, true},
        {"urn:epc:pat:sgtin-96:[0-3].0614141.812345.[6789-6789]", kSgtin, true},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[1-6788]", kSgtin, false},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[6790-9999]", kSgtin, false},
        {"urn:epc:pat:sgtin-96:1.0614141.*.*", kSgtin, false},
        {"urn:epc:pat:sgtin-96:3.0614142.*.*", kSgtin, false},
        {"urn:epc:pat:sgtin-96:3.0614141.812346.*", kSgtin, false},
        // Another scheme, or the same company under another encoding, is no match.
        {"urn:epc:pat:sscc-96:3.0614141.*", kSgtin, false},
        {"urn:epc:pat:sgtin-198:3.0614141.812345.*", kSgtin, false},
        {"urn:epc:pat:gid-96:95100000.12345.[400-499]", kGid, true},
        {"urn:epc:pat:gid-96:95100000.*.[401-499]", kGid, false},
        {"urn:epc:pat:gid-96:*.*.*", kSgtin, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.pattern, c.hex), c.match) << c.pattern;
    }
    // Bytes of no scheme match nothing.
    const auto all = EpcPattern::parse("urn:epc:pat:sgtin-96:*.*.*.*");
    ASSERT_TRUE(all.pattern);
    EXPECT_FALSE(all.pattern->matches(bytes("E2806894000000000000ABCD")));
}

TEST(EpcPattern, EveryTagUriIsAPatternOfItsOwnEpc) {
    using test::kAdiExamples, test::kSchemeExamples, test::kStringFieldExamples;
    using Table = std::span<const test::Example>;
    for (const Table table :
         {Table(kSchemeExamples), Table(kStringFieldExamples), Table(kAdiExamples)}) {
        for (const auto& example : table) {
            const std::string pattern =
                "urn:epc:pat:" +
                std::string(example.tagUri).substr(std::string("urn:epc:tag:").size());
            EXPECT_TRUE(matches(pattern.c_str(), example.hex)) << pattern;
        }
    }
}

TEST(EpcPattern, BadPatternsAreRefusedNamingThePart) {
    struct Case {
        const char* pattern;
        const char* error; // a part of the message
    };
    const Case cases[] = {
        {"urn:epc:id:sgtin:0614141.812345.6789", "starts with urn:epc:pat:"},
        {"urn:epc:pat:sgtin:3.0614141.812345.*", "the encoding 'sgtin' is none"},
        {"urn:epc:pat:sgtin-96", "parts after the encoding are missing"},
        {"urn:epc:pat:sgtin-96:3.0614141.*",
         "3 parts where sgtin-96 has 4 (filter.companyPrefix.itemReference.serial)"},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[9-1]",
         "part 4 '[9-1]' (serial): the range ends below its start"},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[1-x]",
         "part 4 '[1-x]' (serial): the range's end 'x'"},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[1-9",
         "part 4 '[1-9' (serial): a range is written [lo-hi]"},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[01-9]", "leading zeros"},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.[1-274877906944]",
         "past the field's largest 274877906943"},
        {"urn:epc:pat:sgtin-96:3.0614141.812345.0012",
         "part 4 '0012' (serial): not an integer without leading zeros"},
        {"urn:epc:pat:sgtin-96:8.0614141.812345.*",
         "part 1 '8' (filter): past the field's largest 7"},
        {"urn:epc:pat:sgtin-96:3.[1-9].812345.*",
         "part 2 '[1-9]' (companyPrefix): a range is only for an integer"},
        {"urn:epc:pat:sgtin-96:3.06141x1.812345.*", "part 2 '06141x1' (companyPrefix): not digits"},
        {"urn:epc:pat:sgtin-96:3.*.812345.*",
         "part 3 '812345' (itemReference): after a company prefix '*'"},
        {"urn:epc:pat:sgtin-96:3.0614141.81234.*",
         "itemReference '81234' has 5 digits: with a 7-digit company prefix it has 6"},
        {"urn:epc:pat:sgtin-96:3.06141.*.*", "the company prefix '06141' has 5 digits"},
        {"urn:epc:pat:sgtin-198:3.0614141.812345.A%2",
         "part 4 'A%2' (serial): '%' is not followed"},
    };
    for (const Case& c : cases) {
        const auto parsed = EpcPattern::parse(c.pattern);
        EXPECT_FALSE(parsed.pattern) << c.pattern;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos)
            << c.pattern << " said: " << parsed.error;
        EXPECT_NE(parsed.error.find(c.pattern), std::string::npos) << parsed.error;
    }
}

} // namespace
} // namespace vq::gs1
