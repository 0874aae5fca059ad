#include "reads/tag_list_csv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vq::reads {
namespace {

std::chrono::system_clock::time_point at(long long ms) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(ms)));
}

TEST(TagListCsv, OneLinePerTagInListOrderWithTheReadsQuotingAndTimes) {
    const std::vector<ListedTag> tags = {
        {"3034257BF7194E4000001A85", 12, at(1797368645123), at(1797368650000),
         "urn:epc:id:sgtin:0614141.812345.6789"},
        // No URI where the EPC does not decode; a field with a comma or quote is quoted.
        {"E2001234", 1, at(0), at(0), ""},
        {"AB,\"CD\"", 3, at(1000), at(2000), "x"},
    };
    EXPECT_EQ(tagListCsv(tags),
              "epc,reads,first_seen,last_seen,uri\n"
              "3034257BF7194E4000001A85,12,2026-12-15T21:04:05.123Z,2026-12-15T21:04:10.000Z,"
              "urn:epc:id:sgtin:0614141.812345.6789\n"
              "E2001234,1,1970-01-01T00:00:00.000Z,1970-01-01T00:00:00.000Z,\n"
              "\"AB,\"\"CD\"\"\",3,1970-01-01T00:00:01.000Z,1970-01-01T00:00:02.000Z,x\n");
}

TEST(TagListCsv, AnEmptyListIsTheHeaderOnly) {
    EXPECT_EQ(tagListCsv({}), kTagListCsvHeader);
}

} // namespace
} // namespace vq::reads
