// Scenario files: every field read into the model, defaults for missing ones, and bad files
// refused with the offending field named.
#include "protocol/hex.h"
#include "sim/scenario/scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace vq::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using proto::parseHex;
using proto::toHex;

Scenario ok(std::variant<Scenario, std::string> result) {
    if (const auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::move(std::get<Scenario>(result));
}

TEST(Scenario, ReadsEveryField) {
    const auto result = parseScenario(R"({
      "reader": {"address": 42, "version": [4, 12], "type": 9, "protocols": 1, "band": 2,
                 "min_channel": 4, "max_channel": 40, "power": 25, "scan_time": 10, "baud": 6,
                 "tag_capacity": 100, "tag_read_ms": 7},
      "gen2": [{"epc": "300833b2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5",
                "user": "00112233", "kill_password": "0BADF00D",
                "access_password": "12345678", "read_protected": true, "eas": true,
                "killed": true,
                "locks": {"kill": "locked", "access": "permalocked", "epc": "permaunlocked",
                          "tid": "permalocked", "user": "unlocked"},
                "locked_user_blocks": [0]}],
      "iso6b": [{"id": "E0040100A1B2C3D4", "memory": "E0040100A1B2C3D4FFEE", "locked": [9]}]
    })");
    const Scenario s = ok(result);
    EXPECT_EQ(s.reader.address, 42);
    EXPECT_EQ(s.reader.versionMajor, 4);
    EXPECT_EQ(s.reader.versionMinor, 12);
    EXPECT_EQ(s.reader.type, 9);
    EXPECT_EQ(s.reader.protocols, 1);
    EXPECT_EQ(s.reader.frequency.low, 0x84); // US band, channels 4 to 40
    EXPECT_EQ(s.reader.frequency.high, 0x28);
    EXPECT_EQ(s.reader.power, 25);
    EXPECT_EQ(s.reader.scanTime, 10);
    EXPECT_EQ(s.reader.baudCode, 6);
    EXPECT_EQ(s.reader.tagCapacity, 100u);
    EXPECT_EQ(s.reader.tagReadMs, 7u);

    ASSERT_EQ(s.population.gen2.size(), 1u);
    const Gen2Tag& tag = s.population.gen2[0];
    EXPECT_EQ(toHex(tag.epc()), "300833B2DDD9014000000001");
    EXPECT_EQ(tag.bankWords(Bank::Tid)[5], 0xD4E5);
    EXPECT_EQ(tag.bankWords(Bank::User), (std::vector<std::uint16_t>{0x0011, 0x2233}));
    EXPECT_EQ(tag.killPassword(), 0x0BADF00Du);
    EXPECT_EQ(tag.accessPassword(), 0x12345678u);
    EXPECT_TRUE(tag.readProtected());
    EXPECT_TRUE(tag.eas());
    EXPECT_TRUE(tag.killed());
    EXPECT_EQ(tag.lockBits(LockField::Kill), lock::Locked);
    EXPECT_EQ(tag.lockBits(LockField::Access), lock::PermaLocked);
    EXPECT_EQ(tag.lockBits(LockField::Epc), lock::PermaUnlocked);
    EXPECT_EQ(tag.lockBits(LockField::Tid), lock::PermaLocked);
    EXPECT_EQ(tag.lockBits(LockField::User), lock::Unlocked);
    EXPECT_TRUE(tag.userBlockPermalocked(1));

    ASSERT_EQ(s.population.iso6b.size(), 1u);
    const Iso6bTag& b = s.population.iso6b[0];
    EXPECT_EQ(b.memory().size(), 10u);
    EXPECT_EQ(b.memory()[8], 0xFF);
    EXPECT_TRUE(b.byteLocked(9));
    EXPECT_FALSE(b.byteLocked(8));
}

TEST(Scenario, MissingFieldsTakeTheDefaults) {
    const Scenario s = ok(parseScenario(R"({"gen2": [{"epc": "3000"}, {"epc": "3001"}],
                                           "iso6b": [{"id": "E0040100A1B2C3D4"}]})"));
    const ReaderParams shipped;
    EXPECT_EQ(s.reader.address, shipped.address);
    EXPECT_EQ(s.reader.frequency.high, 0x3E);
    EXPECT_EQ(s.reader.frequency.low, 0x00);
    EXPECT_EQ(s.reader.power, 13);
    EXPECT_EQ(s.reader.scanTime, 30);
    EXPECT_EQ(s.reader.baudCode, 5);

    const Gen2Tag& second = s.population.gen2[1];
    EXPECT_EQ(second.bankWords(Bank::Tid),
              (std::vector<std::uint16_t>{0xE280, 0x1105, 0x2000, 0, 0, 0x0002, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(second.bankWords(Bank::User), std::vector<std::uint16_t>(32, 0));
    EXPECT_EQ(second.accessPassword(), 0u);
    EXPECT_FALSE(second.killed() || second.readProtected() || second.eas());
    EXPECT_EQ(second.lockBits(LockField::Kill), lock::Unlocked);
    EXPECT_EQ(s.population.iso6b[0].memory().size(), kIso6bMaxMemory);

    const Scenario bare = ok(parseScenario("{}"));
    EXPECT_TRUE(bare.population.gen2.empty());
    EXPECT_TRUE(bare.population.iso6b.empty());
    EXPECT_EQ(ok(parseScenario(R"({"reader": {"band": 4}})")).reader.frequency.high, 0x4E);
}

struct BadCase {
    const char* json;
    const char* message;
};

TEST(Scenario, BadFilesAreRefusedWithTheFieldNamed) {
    const BadCase cases[] = {
        {R"([1, 2])", "top level: not an object"},
        {R"({"gen2": [)", "top level: not valid JSON"},
        {R"({"tags": []})", "tags: unknown field"},
        {R"({"reader": 5})", "reader: not an object"},
        {R"({"reader": {"power": 31}})", "reader.power: out of range (0 to 30)"},
        {R"({"reader": {"power": "13"}})", "reader.power: not a number"},
        {R"({"reader": {"power": 1.5}})", "reader.power: not an integer"},
        {R"({"reader": {"power": 1e400}})", "reader.power: out of range (0 to 30)"},
        {R"({"reader": {"tag_capacity": -1e400}})", "reader.tag_capacity: out of range"},
        {R"({"reader": {"type": 1e-400}})", "reader.type: not an integer"},
        {R"({"gen2": [{"epc": 1e400}]})", "gen2[0].epc: not a text"},
        {R"({"reader": {"power": 1e+}})", "top level: not valid JSON"},
        {R"({"gen2": [{"epc": "3000", "locked_user_blocks": [1e400]}]})",
         "gen2[0].locked_user_blocks[0]: out of range"},
        {R"({"reader": {"address": 255}})", "reader.address: out of range (0 to 254)"},
        {R"({"reader": {"scan_time": 2}})", "reader.scan_time: out of range (3 to 255)"},
        {R"({"reader": {"baud": 3}})", "reader.baud: not a baud code"},
        {R"({"reader": {"band": 5}})", "reader.band: out of range (0 to 4)"},
        {R"({"reader": {"band": 4, "max_channel": 15}})", "reader.max_channel: out of range"},
        {R"({"reader": {"min_channel": 9, "max_channel": 8}})",
         "reader.min_channel: above max_channel"},
        {R"({"reader": {"version": [3]}})", "reader.version: not a pair"},
        {R"({"reader": {"version": [3, 256]}})", "reader.version[1]: out of range"},
        {R"({"reader": {"scantime": 3}})", "reader.scantime: unknown field"},
        {R"({"gen2": {}})", "gen2: not an array"},
        {R"({"gen2": [{"tid": "E200"}]})", "gen2[0].epc: missing"},
        {R"({"gen2": [{"epc": 3000}]})", "gen2[0].epc: not a text"},
        {R"({"gen2": [{"epc": "30"}]})", "gen2[0].epc: not a whole number of 16-bit words"},
        {R"({"gen2": [{"epc": ""}]})", "gen2[0].epc: length out of range"},
        {R"({"gen2": [{"epc": "3000"}, {"epc": "3001"}, {"epc": "3002", "tid": "E2XX"}]})",
         "gen2[2].tid: not a hexadecimal text"},
        {R"({"gen2": [{"epc": "3000"}, {"epc": "3000"}]})", "gen2[1].epc: same EPC as gen2[0]"},
        {R"({"gen2": [{"epc": "3000", "access_password": "1234"}]})",
         "gen2[0].access_password: length out of range (4 to 4 bytes)"},
        {R"({"gen2": [{"epc": "3000", "killed": 1}]})", "gen2[0].killed: not true or false"},
        {R"({"gen2": [{"epc": "3000", "locks": {"user": "sealed"}}]})",
         "gen2[0].locks.user: not one of"},
        {R"({"gen2": [{"epc": "3000", "locks": {"reserved": "locked"}}]})",
         "gen2[0].locks.reserved: unknown field"},
        {R"({"gen2": [{"epc": "3000", "locked_user_blocks": [3]}]})",
         "gen2[0].locked_user_blocks[0]: not the first word"},
        {R"({"gen2": [{"epc": "3000", "user": "", "locked_user_blocks": [0]}]})",
         "gen2[0].locked_user_blocks[0]: the tag has no user block"},
        {R"({"iso6b": [{"id": "E004"}]})", "iso6b[0].id: length out of range (8 to 8 bytes)"},
        {R"({"iso6b": [{"id": "E0040100A1B2C3D4", "memory": "E0040100A1B2C3D5"}]})",
         "iso6b[0].memory: bytes 0-7 differ from the id"},
        {R"({"iso6b": [{"id": "E0040100A1B2C3D4", "locked": [224]}]})",
         "iso6b[0].locked[0]: out of range (0 to 223)"},
        {R"({"iso6b": [{"id": "E0040100A1B2C3D4"}, {"id": "e0040100a1b2c3d4"}]})",
         "iso6b[1].id: same id as iso6b[0]"},
    };
    for (const BadCase& c : cases) {
        const auto result = parseScenario(c.json);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.json;
        EXPECT_EQ(std::get<std::string>(result).rfind(c.message, 0), 0u)
            << c.json << "\n  gave: " << std::get<std::string>(result);
    }
}

TEST(Scenario, FilesAreReadAndUnreadableOnesNamed) {
    char dir[] = "/tmp/vq-sim-scenario-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/field.json";
    std::ofstream(path) << R"({"gen2": [{"epc": "ABCD"}]})";
    EXPECT_EQ(ok(loadScenarioFile(path)).population.gen2.size(), 1u);

    const auto missing = loadScenarioFile(std::string(dir) + "/none.json");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(
        std::get<std::string>(missing).rfind(std::string(dir) + "/none.json: cannot be read", 0),
        0u);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

} // namespace
} // namespace vq::sim
