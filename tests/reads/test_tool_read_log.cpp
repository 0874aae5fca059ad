#include "reads/tool_read_log.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vq::reads {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class ToolReadLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vq-reads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string contents(const fs::path& path) const {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
};

TEST_F(ToolReadLogTest, EveryKindOfReadAppendsItsLinesAndEachTickIsOnDisk) {
    const fs::path path = dir / "reads.csv";
    std::string error;
    auto log = ToolReadLog::open(path, error);
    ASSERT_TRUE(log) << error;
    EXPECT_EQ(contents(path), "time,source,com,tag,value\n");

    log->inventoryTick(kT0 + 5ms, 3, {"300833B2DDD9014000000001", "ABCD"});
    // On disk before anything else happens: another program follows the file.
    EXPECT_EQ(contents(path), "time,source,com,tag,value\n"
                              "2026-12-15T21:04:05.005Z,inventory,3,300833B2DDD9014000000001,\n"
                              "2026-12-15T21:04:05.005Z,inventory,3,ABCD,\n");
    log->tidRead(kT0 + 1s, 3, "ABCD", "1234567890");
    log->iso6bTick(kT0 + 2s, 4, {"E004010012345678"});
    log->inventoryTick(kT0 + 3s, 3, {});
    EXPECT_TRUE(log->ok());
    EXPECT_EQ(contents(path), "time,source,com,tag,value\n"
                              "2026-12-15T21:04:05.005Z,inventory,3,300833B2DDD9014000000001,\n"
                              "2026-12-15T21:04:05.005Z,inventory,3,ABCD,\n"
                              "2026-12-15T21:04:06.000Z,tid,3,ABCD,1234567890\n"
                              "2026-12-15T21:04:07.000Z,6b,4,E004010012345678,\n");
}

TEST_F(ToolReadLogTest, AnExistingLogIsContinuedWithoutASecondHeader) {
    const fs::path path = dir / "reads.csv";
    std::string error;
    ToolReadLog::open(path, error)->inventoryTick(kT0, 1, {"AAAA"});
    ToolReadLog::open(path, error)->inventoryTick(kT0, 1, {"BBBB"});
    EXPECT_EQ(contents(path), "time,source,com,tag,value\n"
                              "2026-12-15T21:04:05.000Z,inventory,1,AAAA,\n"
                              "2026-12-15T21:04:05.000Z,inventory,1,BBBB,\n");
}

TEST_F(ToolReadLogTest, AFileThatCannotBeWrittenIsRefusedWithTheCause) {
    const struct {
        std::string path;
        std::string error;
    } rows[] = {
        {(dir / "missing" / "reads.csv").string(), "cannot open " +
                                                       (dir / "missing" / "reads.csv").string() +
                                                       " for appending: No such file or directory"},
        {dir.string(), "cannot open " + dir.string() + " for appending: Is a directory"},
        {"/dev/full", "cannot write /dev/full: No space left on device"},
    };
    for (const auto& r : rows) {
        if (r.path == "/dev/full" && !fs::exists(r.path)) {
            continue; // a file of that name would be created instead
        }
        std::string error;
        EXPECT_EQ(ToolReadLog::open(r.path, error), nullptr) << r.path;
        EXPECT_EQ(error, r.error);
    }
}

TEST(ToolReadLog, AWriteThatFailsLaterIsReportedOnce) {
    // Room for the header and one line, not for a second.
    char memory[80];
    std::FILE* file = fmemopen(memory, sizeof memory, "w");
    ASSERT_NE(file, nullptr);
    std::string error;
    auto log = ToolReadLog::adopt(file, "reads.csv", true, error);
    ASSERT_TRUE(log) << error;
    std::vector<std::string> reports;
    log->onFirstError([&](const std::string& e) { reports.push_back(e); });
    log->inventoryTick(kT0, 3, {"AB"});
    EXPECT_TRUE(log->ok());
    log->inventoryTick(kT0, 3, {"300833B2DDD9014000000001"});
    log->tidRead(kT0, 3, "AB", "1");
    EXPECT_FALSE(log->ok());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("cannot write reads.csv: ", 0), 0u) << reports[0];
    EXPECT_EQ(log->error(), reports[0]);
}

} // namespace
} // namespace vq::reads
