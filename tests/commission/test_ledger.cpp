// The ledger of serials across journals: which templates and ranges give the same EPCs, and
// what taking a range does to the file.
#include "commission/ledger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vq::commission;
namespace fs = std::filesystem;

namespace {

// Tests that serial ranges clash exactly when they yield the same EPCs, and that the ledger file
// records, refuses and gives back such ranges per journal. Template texts are parsed and turned
// into ranges by serialRanges, which are then either compared pairwise with overlap or handed to
// takeRanges along with a journal name. The second test is one sequence on a single temporary
// ledger, so each step relies on the lines left by those before it.
vq::gs1::SerialTemplate parsed(const char* uri) {
    auto t = vq::gs1::SerialTemplate::parse(uri);
    EXPECT_TRUE(std::holds_alternative<vq::gs1::SerialTemplate>(t)) << uri;
    return std::get<vq::gs1::SerialTemplate>(std::move(t));
}

bool meet(const char* a, std::uint64_t aStart, std::uint64_t aCount, const char* b,
          std::uint64_t bStart, std::uint64_t bCount) {
    // One template and count may give several ranges, so a single overlapping pair is enough; if
    // either side gives none, the answer is false.
    for (const auto& x : serialRanges(parsed(a), aStart, aCount)) {
        for (const auto& y : serialRanges(parsed(b), bStart, bCount)) {
            if (overlap(x, y)) {
                return true;
            }
        }
    }
    return false;
}

constexpr const char* kSgtin = "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}";

TEST(Ledger, RangesMeetWhereTheyGiveTheSameEpcs) {
    // Starts and counts are half-open: 1+2 is serials 1 and 2, so it meets 2+5 but not 3+5. With
    // the prefix 7, serial 5 becomes 75, which lies within 8+100 (8 to 107). SSCC serials are
    // padded to a fixed width, so prefix 1 with 42 is 1000000042, not 142.
    const struct {
        const char* a;
        std::uint64_t aStart, aCount;
        const char* b;
        std::uint64_t bStart, bCount;
        bool meet;
    } rows[] = {
        {kSgtin, 1, 2, kSgtin, 2, 5, true},
        {kSgtin, 1, 2, kSgtin, 3, 5, false},
        // The filter value and the encoding do not change the identity.
        {kSgtin, 1, 2, "urn:epc:tag:sgtin-96:3.0614141.812345.{serial}", 2, 1, true},
        {kSgtin, 1, 2, "urn:epc:tag:sgtin-198:3.0614141.812345.{serial}", 2, 1, true},
        // Another item, another company.
        {kSgtin, 1, 2, "urn:epc:tag:sgtin-96:1.0614141.812346.{serial}", 1, 2, false},
        {kSgtin, 1, 2, "urn:epc:tag:sgtin-96:1.0614142.812345.{serial}", 1, 2, false},
        // Digits before the serial count as its first digits.
        {kSgtin, 75, 1, "urn:epc:tag:sgtin-96:1.0614141.812345.7{serial}", 5, 1, true},
        {kSgtin, 8, 100, "urn:epc:tag:sgtin-96:1.0614141.812345.7{serial}", 5, 1, true},
        {kSgtin, 76, 1, "urn:epc:tag:sgtin-96:1.0614141.812345.7{serial}", 5, 1, false},
        {"urn:epc:tag:sscc-96:3.0614141.1{serial}", 42, 1, "urn:epc:tag:sscc-96:3.0614141.{serial}",
         1000000040, 5, true},
        {"urn:epc:tag:sscc-96:3.0614141.1{serial}", 42, 1, "urn:epc:tag:sscc-96:3.0614141.{serial}",
         42, 5, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(meet(r.a, r.aStart, r.aCount, r.b, r.bStart, r.bCount), r.meet)
            << r.a << " " << r.aStart << "+" << r.aCount << " / " << r.b << " " << r.bStart << "+"
            << r.bCount;
    }
}

TEST(Ledger, AnotherJournalsRangeIsRefusedAResumeIsNot) {
    std::string pattern = (fs::temp_directory_path() / "vq-ledger-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string ledger = (dir / "ledger.jsonl").string();
    const auto a = serialRanges(parsed(kSgtin), 1, 2);
    // Serials 2 and 3: only serial 2 is shared with the first range.
    const auto b = serialRanges(parsed(kSgtin), 2, 2);

    Taken t = takeRanges(ledger, "host:/jA", a, false);
    EXPECT_TRUE(t.ok && t.added) << t.error;
    const std::string before = [&] {
        std::ifstream in(ledger);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    t = takeRanges(ledger, "host:/jA", a, false);
    EXPECT_TRUE(t.ok) << "a resume takes its own range again";
    EXPECT_FALSE(t.added);

    t = takeRanges(ledger, "host:/jB", b, false);
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.error.find("overlap those of the journal 'host:/jA'"), std::string::npos)
        << t.error;
    std::ifstream in(ledger);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before)
        << "a refusal leaves the ledger as it was";

    EXPECT_TRUE(takeRanges(ledger, "host:/jB", b, true).ok) << "--allow-overlap";
    // False goes with success here: jB's serial 3 can be taken by jC two lines down.
    EXPECT_FALSE(giveBackRanges(ledger, "host:/jB"));
    EXPECT_FALSE(takeRanges(ledger, "host:/jC", b, false).ok) << "jA still holds serial 2";
    EXPECT_TRUE(takeRanges(ledger, "host:/jC", serialRanges(parsed(kSgtin), 3, 2), false).ok);
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_TRUE(e.path().filename() == "ledger.jsonl" ||
                    e.path().filename() == "ledger.jsonl.lock")
            << e.path() << " left behind";
    }
    std::ofstream(ledger, std::ios::app) << "not a range\n";
    // Serials 100 and 101 overlap nothing held, so only the damaged line can cause the refusal.
    t = takeRanges(ledger, "host:/jD", serialRanges(parsed(kSgtin), 100, 2), false);
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.error.find("is damaged: line 3"), std::string::npos) << t.error;
    fs::remove_all(dir);
}

} // namespace
