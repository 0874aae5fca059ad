#include "reads/departed_marks.h"
#include "reads/watch_table.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace testing;
using Lines = std::vector<std::string>;

TagStats tag(const char* epc, std::uint64_t reads, int firstS, int lastS, double rate,
             const char* uri = "") {
    return {epc, uri, reads, kT0 + std::chrono::seconds(firstS), kT0 + std::chrono::seconds(lastS),
            rate};
}

Snapshot field(std::vector<TagStats> tags) {
    Snapshot s;
    s.start = kT0;
    s.now = kT0 + 60s;
    s.rounds = 120;
    s.failedRounds = 2;
    s.reconnections = 1;
    s.fieldPerSecond10s = 12.5;
    for (const TagStats& t : tags) {
        s.reads += t.reads;
    }
    s.distinctTags = tags.size();
    s.tags = std::move(tags);
    return s;
}

std::size_t columnsOf(const std::string& line) {
    std::size_t n = 0;
    for (const char c : line) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

const Snapshot kThree =
    field({tag("300833B2DDD9014000000001", 7, 0, 50, 0.1), tag("ABCD", 1200, 1, 40, 0.0),
           tag("E2801105200074A1B2C3D4E5", 90, 2, 59, 8.25)});

TEST(WatchTable, HeaderThenTheNewestTagsFirst) {
    const Lines lines = watchLines(kThree, {0, 0, WatchSort::LastSeen, "COM3", false});
    EXPECT_EQ(lines,
              (Lines{"COM3  12.5 reads/s  3 tags  120 rounds  2 failed  1 reconnection  times UTC",
                     "EPC                       READS  READS/S  FIRST SEEN  LAST SEEN\xE2\x96\xBC",
                     "E2801105200074A1B2C3D4E5     90      8.2    21:04:07    21:05:04",
                     "300833B2DDD9014000000001      7      0.1    21:04:05    21:04:55",
                     "ABCD                       1200      0.0    21:04:06    21:04:45"}));
}

// A tag that departed is marked for a while, then leaves the table; one that arrives again is
// shown as any other.
TEST(WatchTable, DepartedTagsAreMarkedThenGone) {
    DepartedMarks marks;
    const auto departure = [](const char* epc, TimePoint at) {
        TagEvent e;
        e.kind = EventKind::Departed;
        e.epc = epc;
        e.time = at;
        return e;
    };
    const TagEvent departed[] = {departure("ABCD", kT0 + 45s),
                                 departure("300833B2DDD9014000000001", kT0 + 55s)};
    marks.events(departed);
    Snapshot s = kThree; // now: 60 s
    marks.apply(s);
    EXPECT_EQ(
        watchLines(s, {0, 0, WatchSort::LastSeen, "COM3", false}),
        (Lines{"COM3  12.5 reads/s  3 tags  120 rounds  2 failed  1 reconnection  times UTC",
               "EPC                       READS  READS/S  FIRST SEEN  LAST SEEN\xE2\x96\xBC",
               "E2801105200074A1B2C3D4E5     90      8.2    21:04:07    21:05:04",
               "300833B2DDD9014000000001      7      0.1    21:04:05    21:04:55  departed"}));

    TagEvent back;
    back.kind = EventKind::Arrived;
    back.epc = "ABCD";
    marks.events(std::span(&back, 1));
    s = kThree;
    s.now = kT0 + 70s;
    marks.apply(s);
    ASSERT_EQ(s.tags.size(), 2u);
    EXPECT_EQ(s.tags[0].epc, "ABCD");
    EXPECT_FALSE(s.tags[0].departed);
    EXPECT_EQ(s.tags[1].epc, "E2801105200074A1B2C3D4E5");
}

TEST(WatchTable, SortsByReadsOnRequest) {
    const Lines lines = watchLines(kThree, {0, 0, WatchSort::Reads, "COM3", false});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1],
              "EPC                       READS\xE2\x96\xBC  READS/S  FIRST SEEN  LAST SEEN");
    EXPECT_EQ(lines[2].substr(0, 4), "ABCD");
    EXPECT_EQ(lines[3].substr(0, 6), "E28011");
    EXPECT_EQ(lines[4].substr(0, 6), "300833");
    EXPECT_EQ(nextSort(WatchSort::Reads), WatchSort::LastSeen);
    EXPECT_EQ(nextSort(WatchSort::LastSeen), WatchSort::Reads);
}

TEST(WatchTable, DecodedTagsShowTheirUri) {
    const Snapshot s = field(
        {tag("3034257BF7194E4000001A85", 3, 0, 1, 0.3, "urn:epc:id:sgtin:0614141.812345.6789"),
         tag("ABCD", 1, 0, 0, 0.1)});
    const Lines lines = watchLines(s, {0, 0, WatchSort::LastSeen, "COM3", true});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 4), "URI ");
    EXPECT_EQ(lines[2].substr(0, 37), "urn:epc:id:sgtin:0614141.812345.6789 ");
    EXPECT_EQ(lines[3].substr(0, 5), "ABCD "); // nothing decoded: the EPC
}

TEST(WatchTable, FitsTheWidthByCuttingNeverWrapping) {
    for (const int width : {1, 10, 30, 50, 60, 66, 67, 80}) {
        const Lines lines = watchLines(kThree, {width, 0, WatchSort::LastSeen, "COM3", false});
        ASSERT_EQ(lines.size(), 5u) << width;
        for (const std::string& line : lines) {
            EXPECT_LE(columnsOf(line), static_cast<std::size_t>(width)) << width << ": " << line;
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
    // Where the figures fit, the EPC gives way to them.
    const Lines narrow = watchLines(kThree, {60, 0, WatchSort::LastSeen, "COM3", false});
    EXPECT_EQ(narrow[2], "E2801105200074A1B2C\xE2\x80\xA6     90      8.2    21:04:07    21:05:04");
    // Wide enough: nothing cut.
    const Lines wide = watchLines(kThree, {200, 0, WatchSort::LastSeen, "COM3", false});
    EXPECT_EQ(wide, watchLines(kThree, {0, 0, WatchSort::LastSeen, "COM3", false}));
}

TEST(WatchTable, RowsBeyondTheHeightAreCounted) {
    std::vector<TagStats> tags;
    for (int i = 0; i < 10; ++i) {
        tags.push_back(tag(("EPC" + std::to_string(i)).c_str(), 1, 0, i, 0.1));
    }
    const Snapshot s = field(tags);
    const struct {
        int height;
        std::size_t rows;
        const char* last;
    } cases[] = {{0, 10, "EPC0 "},
                 {12, 10, "EPC0 "},
                 {11, 8, "\xE2\x80\xA6 2 more tags"},
                 {6, 3, "\xE2\x80\xA6 7 more tags"},
                 {4, 1, "\xE2\x80\xA6 9 more tags"},
                 {3, 0, "\xE2\x80\xA6 10 more tags"}};
    for (const auto& c : cases) {
        const Lines lines = watchLines(s, {80, c.height, WatchSort::LastSeen, "COM3", false});
        if (c.height > 0) {
            EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.height)) << c.height;
        }
        const bool counted = c.rows < 10;
        EXPECT_EQ(lines.size(), 2 + c.rows + (counted ? 1 : 0)) << c.height;
        EXPECT_EQ(lines.back().substr(0, std::string(c.last).size()), c.last) << c.height;
        if (c.rows > 0) {
            EXPECT_EQ(lines[2].substr(0, 5), "EPC9 ") << c.height; // newest first
        }
    }
    EXPECT_EQ(watchLines(s, {80, 1, WatchSort::LastSeen, "COM3", false}).size(), 1u);
}

TEST(WatchTable, PlainLinesCarryNoEscapesAndTheTerminalFrameDrawsInPlace) {
    const Lines lines = watchLines(kThree, {80, 24, WatchSort::LastSeen, "COM3", false});
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
    EXPECT_EQ(terminalFrame({"one", "two"}), "\x1b[Hone\x1b[K\r\ntwo\x1b[K\x1b[J");
    EXPECT_EQ(terminalFrame({}), "\x1b[H\x1b[J");
}

// With --local the times are those of the local zone (here a fixed offset of 5:30, which needs
// no zone database), and the header line says so.
TEST(WatchTable, TimesInTheLocalZoneWhenAskedAndTheHeaderSaysWhich) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "IST-5:30", 1);
    ::tzset();
    WatchView view{0, 0, WatchSort::LastSeen, "COM3", false};
    view.localTime = true;
    const Lines lines = watchLines(kThree, view);
    EXPECT_TRUE(lines[0].ends_with("1 reconnection  local times")) << lines[0];
    EXPECT_EQ(lines[2], "E2801105200074A1B2C3D4E5     90      8.2    02:34:07    02:35:04");
    if (before) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// With colour a tag first seen in the last 3 s is green and one not seen for 10 s dim; the
// escapes come after the cut, so a line still fits its width; without colour there are none.
TEST(WatchTable, NewTagsGreenAndStaleTagsDimOnlyWithColour) {
    const Snapshot s = field({tag("AAAA", 3, 58, 59, 1.0),  // new
                              tag("BBBB", 9, 0, 59, 0.9),   // neither
                              tag("CCCC", 5, 0, 50, 0.0)}); // stale: last seen 10 s ago
    WatchView view{30, 0, WatchSort::LastSeen, "COM3", false};
    view.colour = true;
    const Lines lines = watchLines(s, view);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].rfind("\x1b[32mAAAA", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("BBBB", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("\x1b[2mCCCC", 0), 0u) << lines[4];
    for (const std::size_t i : {2u, 4u}) {
        EXPECT_TRUE(lines[i].ends_with("\x1b[0m")) << lines[i];
    }
    view.colour = false;
    Lines plain = watchLines(s, view);
    for (const std::size_t i : {2u, 4u}) {
        EXPECT_EQ(lines[i].find(plain[i]), lines[i].find('m') + 1) << "the same text, coloured";
        EXPECT_EQ(plain[i].find('\x1b'), std::string::npos) << plain[i];
    }
}

TEST(WatchTable, FitColumnsCountsCharactersNotBytes) {
    const struct {
        const char* in;
        int columns;
        const char* out;
    } rows[] = {{"abcdef", 6, "abcdef"},
                {"abcdef", 5, "abcd\xE2\x80\xA6"},
                {"abcdef", 1, "\xE2\x80\xA6"},
                {"abcdef", 0, ""},
                {"\xE2\x80\xA6 12 more", 4, "\xE2\x80\xA6 1\xE2\x80\xA6"}};
    for (const auto& r : rows) {
        EXPECT_EQ(fitColumns(r.in, r.columns), r.out) << r.in << " " << r.columns;
    }
}

} // namespace
} // namespace vq::reads
