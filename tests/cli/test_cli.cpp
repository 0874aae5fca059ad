// vq-uhf end to end against the simulator: what a person or a script reads from it.
#include "cli_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vq::test::CliRun;
using vq::test::slurp;

// Starts vq-uhf with its standard output and error going to these files; -1 when it cannot.
pid_t startCli(std::vector<std::string> args, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath) {
    // The first of the three places stays empty here; startOnTerminal fills that one and leaves
    // the output path empty instead. An empty outPath is also how a test asks for a closed
    // standard output.
    return vq::test::startCli(VQ_CLI_EXECUTABLE, std::move(args), {{}, outPath, errPath});
}

// The CSV of inventory with its time column taken out, to compare with fixed text. A line
// without a well-formed time keeps a mark, so the comparison fails.
std::string csvWithoutTime(const std::string& csv) {
    // Text that does not begin with this header comes back unchanged. TagCommandsTakeEffect relies
    // on that: it passes the output of all its commands through here, and only the inventories are
    // CSV.
    const std::string header = "round,index,epc,time\n";
    if (csv.rfind(header, 0) != 0) {
        return csv;
    }
    // The greedy first group runs up to the last comma that a full time follows, so
    // "1,2,E280,<time>" keeps "1,2,E280". Static, so the pattern is compiled once for all calls.
    static const std::regex row(R"(^(.*),\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    std::string out = "round,index,epc\n";
    std::istringstream lines(csv.substr(header.size()));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // getline drops the line ends, so one is put back after the kept part of a row.
        out += std::regex_match(line, m, row) ? m[1].str() : line + " <no time>";
        out += "\n";
    }
    return out;
}

CliRun runCli(std::vector<std::string> args) {
    return vq::test::runCli(VQ_CLI_EXECUTABLE, std::move(args));
}

// The field the tests work in: a simulator process with two Gen2 tags and two 6B tags, described
// by a scenario file. With --fixed-order the tags answer in the order of the file, which is why
// expected outputs can name the first EPC as index 1 and the second as index 2. Tests that lock,
// kill or rewrite tags change this simulator's state for the commands that follow in the same
// test.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time from writing
        // each other's scenario.
        scenario_ = std::filesystem::temp_directory_path() /
                    ("vq-cli-scenario-" + std::to_string(::getpid()) + ".json");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the simulator is started on the file. The values return in the expected texts:
        // address 12 prints as 0C, version 4, 2 as 04.02, and scan time 5 as 5 x 100 ms.
        std::ofstream(scenario_) << R"({
          "reader": {"address": 12, "version": [4, 2], "band": 2, "min_channel": 4,
                     "max_channel": 40, "power": 17, "scan_time": 5},
          "gen2": [{"epc": "300833B2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5",
                    "kill_password": "87654321", "access_password": "12345678"},
                   {"epc": "E2A70EC711F9458C8F1DC4A1", "tid": "E2801160200012345678ABCD"}],
          "iso6b": [{"id": "E0040100A1B2C3D4"}, {"id": "E0040100A1B2C3D5"}]})";
        startSimulator();
    }
    // A fresh simulator on the same scenario: every tag as the file describes it.
    void startSimulator() {
        // Lets go of the old simulator before the next one is made. Without this line the new
        // process would start while the old one still existed, because the right side of the
        // assignment runs first.
        sim_.reset();
        sim_ = std::make_unique<vq::test::SimProcess>(
            std::vector<std::string>{"--scenario", scenario_.string(), "--fixed-order"});
        // The new simulator may have another number, so port_ has to be read after a restart: an
        // argument list built earlier would carry the old one.
        port_ = std::to_string(sim_->com());
    }
    void TearDown() override { std::filesystem::remove(scenario_); }

    // Kept as a member because the replug tests start a second simulator from the same file while
    // the test runs.
    std::filesystem::path scenario_;
    std::unique_ptr<vq::test::SimProcess> sim_;
    std::string port_;
};

} // namespace

// Compares the report with the scenario's reader. The frequencies follow from its channels 4 and
// 40: 36 steps cover the 18 MHz from 904.75 to 922.75, 0.5 MHz a step. The port line is matched
// only up to COM, as the number differs from run to run.
TEST_F(CliTest, Info) {
    const CliRun r = runCli({"info", "--port", port_});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line :
         {"Port:        COM", "Address:     0C\n", "Version:     04.02\n", "Power:       17 dBm\n",
          "Band:        US\n", "Frequencies: 904.75 MHz to 922.75 MHz\n",
          "Scan time:   5 x 100 ms\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
    }
}

// The index starts again at 1 in round 2, and both rounds list the tags in the same order because
// the simulator runs with --fixed-order.
TEST_F(CliTest, InventoryAsCsv) {
    const CliRun r = runCli({"inventory", "--port", port_, "--rounds", "2", "--csv"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(csvWithoutTime(r.out), "round,index,epc\n"
                                     "1,1,300833B2DDD9014000000001\n"
                                     "1,2,E2A70EC711F9458C8F1DC4A1\n"
                                     "2,1,300833B2DDD9014000000001\n"
                                     "2,2,E2A70EC711F9458C8F1DC4A1\n");
}

// A round that read tags is an answer, not a failure: the result shows in the reader's words.
TEST_F(CliTest, InventoryListsRoundsAndDistinctTags) {
    const CliRun r = runCli({"inventory", "--port", port_, "--rounds", "2"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "round 1: 2 tags, result 0x01 (inventory finished)\n"
                     "  300833B2DDD9014000000001\n"
                     "  E2A70EC711F9458C8F1DC4A1\n"
                     "round 2: 2 tags, result 0x01 (inventory finished)\n"
                     "  300833B2DDD9014000000001\n"
                     "  E2A70EC711F9458C8F1DC4A1\n"
                     "2 distinct tags in 2 rounds:\n"
                     "  300833B2DDD9014000000001  2 reads\n"
                     "  E2A70EC711F9458C8F1DC4A1  2 reads\n");
}

// The address counts words and may be given in hex. The TID of this tag splits into E280 1160 2000
// 1234 5678 ABCD, so word 2 is 2000 and four words reach exactly to its end. The port is given in
// the --port=value form here.
TEST_F(CliTest, ReadTidWords) {
    const CliRun r = runCli({"read", "--port=" + port_, "--epc", "E2A70EC711F9458C8F1DC4A1",
                             "--bank", "tid", "--addr", "0x2", "--words", "4"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "2000 1234 5678 ABCD\n");
}

// read --tid: the TID read whole, of every tag in the field (EPC and TID a line) or of the tag
// of --epc; with --json in compact hex. A tag that is not there fails; a bank or an address
// does not go with it.
TEST_F(CliTest, ReadTidOfEveryTagOrOfOne) {
    const std::string tidA = "E2801105200074A1B2C3D4E5", tidB = "E2801160200012345678ABCD";
    const std::string epcA = "300833B2DDD9014000000001", epcB = "E2A70EC711F9458C8F1DC4A1";
    const struct {
        std::vector<std::string> args;
        // The statuses used throughout: 0 for a command that did its work, 1 for one that ran and
        // failed, such as a read of an absent tag, and 2 for a command line that is refused.
        int exitStatus;
        std::string out;
    } cases[] = {
        {{"read", "--tid"}, 0, epcA + " " + tidA + "\n" + epcB + " " + tidB + "\n"},
        {{"read", "--tid", "--json"},
         0,
         R"({"tags":[{"epc":")" + epcA + R"(","tid":")" + tidA + R"("},{"epc":")" + epcB +
             R"(","tid":")" + tidB + R"("}]})" + "\n"},
        {{"read", "--tid", "--epc", epcB}, 0, tidB + "\n"},
        {{"read", "--tid", "--epc", epcB, "--json"},
         0,
         R"({"epc":")" + epcB + R"(","tid":")" + tidB + R"("})" + "\n"},
        {{"read", "--tid", "--epc", "0000"}, 1, ""},
        {{"read", "--tid", "--bank", "user"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", port_});
        const CliRun r = runCli(args);
        const std::string name = c.args.back();
        EXPECT_EQ(r.exitStatus, c.exitStatus) << name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << name;
        // Both directions at once: a success must leave stderr empty, and a failure must write
        // something there.
        EXPECT_EQ(r.err.empty(), c.exitStatus == 0) << name << "\n" << r.err;
    }
}

// Walks through the kinds of failure: no answer at the wrong speed, no tag with that EPC, a tag
// that answers with an error code of its own, and two command lines refused with status 2. For the
// tag error the message has two lines, the reader's result first and the tag's own error after it.
TEST_F(CliTest, FailuresGoToStderrWithCodeTextAndDetail) {
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        // A part of stderr, not all of it: the first message ends in a COM number that is not
        // known beforehand.
        const char* err;
    };
    const Case cases[] = {
        {{"info", "--port", port_, "--baud", "9600"},
         1,
         "result 0x30 (Communication error): no reader answers on COM"},
        {{"read", "--port", port_, "--epc", "0000", "--bank", "tid", "--addr", "0", "--words", "2"},
         1,
         "vq-uhf: reading tag memory failed: result 0xFB (No Tag Operable)\n"},
        {{"read", "--port", port_, "--epc", "300833B2DDD9014000000001", "--bank", "tid", "--addr",
          "250", "--words", "2"},
         1,
         "result 0xFC (Tag Return ErrorCode): the tag answered with error code 0x03\n"
         "vq-uhf: tag error 0x03 (Memory out or pc not support)\n"},
        {{"read", "--bank", "tid"}, 2, "read needs --epc, --bank, --addr and --words"},
        {{"info", "--baud", "4800"}, 2, "--baud takes 9600, 19200, 38400, 57600 or 115200"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

namespace {

// These repeat the EPCs and IDs of the scenario that SetUp writes, in the same order. A change
// there has to be made here too, or the expected outputs no longer match.
const std::string kEpcA = "300833B2DDD9014000000001"; // access password 12345678
const std::string kEpcB = "E2A70EC711F9458C8F1DC4A1"; // zero passwords
const std::string kId1 = "E0040100A1B2C3D4";
const std::string kId2 = "E0040100A1B2C3D5";

} // namespace

// Help is asked for without --port, so it has to come from the command line alone. A new
// subcommand gets this check only when it is added to the list.
TEST_F(CliTest, EverySubcommandHasHelpNamingItsOutput) {
    const std::vector<std::vector<std::string>> commands = {{"config"},
                                                            {"write"},
                                                            {"erase"},
                                                            {"lock"},
                                                            {"kill"},
                                                            {"write-epc"},
                                                            {"protect"},
                                                            {"unprotect"},
                                                            {"protect-status"},
                                                            {"eas"},
                                                            {"lock-block"},
                                                            {"6b", "inventory"},
                                                            {"6b", "read"},
                                                            {"decode"},
                                                            {"6b", "write"},
                                                            {"6b", "lock"},
                                                            {"6b", "lock-status"}};
    // A copy, because --help is appended to it; the list itself is const.
    for (auto args : commands) {
        std::string name = args[0] + (args.size() > 1 ? " " + args[1] : "");
        args.push_back("--help");
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 0) << name;
        // Searching backwards from position 0 tests for a prefix. The space after the name
        // matters: without it the usage of write-epc would pass for that of write.
        EXPECT_EQ(r.out.rfind("usage: vq-uhf " + name + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\nOutput: "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << name;
    }
}

// Every refusal comes from the command line alone: exit status 2, which vq-uhf gives only before
// it opens a port, the option named on stderr, nothing on stdout.
TEST_F(CliTest, NewSubcommandsRefuseBadCommandLinesBeforeOpeningThePort) {
    struct Case {
        std::vector<std::string> args;
        // The beginning of the message: the check puts "vq-uhf: " in front of it, and the text may
        // stop before the message does.
        const char* err;
    };
    // Many values sit just beyond a limit. 484 hex digits are 121 words where 120 are allowed; 66
    // digits are 33 bytes where 32 are. A 12-byte EPC has bytes 0 to 11, so a mask of 4 bytes from
    // 10 reaches 13. For 6B memory the last byte address is 223: 8 bytes from 220 end at 227, and
    // 32 bytes from 200 end at 231.
    const Case cases[] = {
        {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0"},
         "write needs --epc, --bank, --addr and --data"},
        {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data", "12"},
         "--data takes whole words, 4 hex digits each, 1 to 120 words, not '12'"},
        {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data",
          std::string(484, 'A')},
         "--data takes whole words"},
        {{"write", "--epc", kEpcA, "--bank", "flash", "--addr", "0", "--data", "1234"},
         "--bank takes tid, epc, user or reserved, not 'flash'"},
        {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "256", "--data", "1234"},
         "--addr takes a word address 0 to 255, not '256'"},
        {{"erase", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--words", "0"},
         "--words takes a number 1 to 120, not '0'"},
        {{"erase", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--words", "2", "--rounds",
          "2"},
         "option --rounds does not apply to erase"},
        {{"lock", "--epc", kEpcA, "--area", "user", "--level", "perma-secured"},
         "--level perma-open and perma-secured are permanent: add --yes"},
        {{"lock", "--epc", kEpcA, "--area", "bank", "--level", "open"},
         "--area takes kill, access, epc, tid or user, not 'bank'"},
        {{"lock", "--epc", kEpcA, "--area", "user", "--level", "locked"},
         "--level takes open, perma-open, secured or perma-secured, not 'locked'"},
        {{"kill", "--epc", kEpcA, "--kill-password", "87654321"},
         "kill silences the tag for good: "
         "add --yes"},
        {{"kill", "--epc", kEpcA, "--kill-password", "8765432", "--yes"},
         "--kill-password takes 8 hex digits, not '8765432'"},
        {{"kill", "--epc", kEpcA, "--yes"}, "kill needs --epc and --kill-password"},
        {{"write-epc", "--new-epc", "112233"}, "--new-epc takes whole words"},
        {{"write-epc", "--new-epc", std::string(128, '1')}, "--new-epc takes whole words"},
        {{"protect", "--password", "12345678"}, "protect needs either --epc or --any"},
        {{"protect", "--any", "--epc", kEpcA, "--password", "12345678"},
         "protect needs either --epc or --any"},
        {{"protect", "--epc", kEpcA}, "protect needs --password"},
        {{"protect", "--epc", kEpcB, "--password", "00000000"},
         "--password must not be 00000000: the reader refuses a zero access password here"},
        {{"protect", "--any", "--password", "00000000"}, "--password must not be 00000000"},
        {{"unprotect", "--password", "00000000"}, "--password must not be 00000000"},
        {{"eas", "set", "--epc", kEpcB, "--password", "00000000"},
         "--password must not be 00000000"},
        {{"eas", "clear", "--epc", kEpcB, "--password", "00000000"},
         "--password must not be 00000000"},
        {{"unprotect", "--password", "1234"}, "--password takes 8 hex digits, not '1234'"},
        {{"protect-status", "--epc", kEpcA}, "option --epc does not apply to protect-status"},
        {{"eas"}, "eas needs set, clear or check"},
        {{"eas", "toggle"}, "eas takes set, clear or check, not 'toggle'"},
        {{"eas", "check", "--password", "12345678"},
         "option --password does not apply to eas check"},
        {{"eas", "set", "--epc", kEpcA}, "eas set needs --epc and --password"},
        {{"eas", "--epc", kEpcA, "set", "--password", "12345678"},
         "option --epc goes after 'eas set'"},
        {{"lock-block", "--epc", kEpcA, "--addr", "3", "--yes"},
         "--addr takes the even word address of a two-word block, not '3'"},
        {{"lock-block", "--epc", kEpcA, "--addr", "2"}, "lock-block locks the block for good"},
        {{"read", "--epc", kEpcA, "--mask-addr", "2", "--bank", "tid", "--addr", "0", "--words",
          "1"},
         "--mask-addr and --mask-len go together"},
        {{"write", "--epc", kEpcA, "--mask-addr", "10", "--mask-len", "4", "--bank", "user",
          "--addr", "0", "--data", "1234"},
         "--mask-addr/--mask-len: mask bytes 10..13 lie outside the 12-byte EPC"},
        {{"6b"}, "6b needs inventory, read, write, lock or lock-status"},
        {{"6b", "scan"}, "6b takes inventory, read, write, lock or lock-status, not 'scan'"},
        {{"6b", "inventory", "--addr", "0"},
         "6b inventory takes --addr and --data only with --condition"},
        {{"6b", "inventory", "--condition", "equal", "--data", "E0"},
         "6b inventory --condition needs --addr and --data"},
        {{"6b", "inventory", "--condition", "same", "--addr", "0", "--data", "E0"},
         "--condition takes equal, unequal, greater or less, not 'same'"},
        {{"6b", "inventory", "--condition", "equal", "--addr", "0", "--data", "E0040100A1B2C3D4FF"},
         "--data takes 1 to 8 bytes"},
        {{"6b", "read", "--id", kId1, "--addr", "224", "--count", "1"},
         "--addr takes a byte address 0 to 223, not '224'"},
        {{"6b", "read", "--id", kId1, "--addr", "0", "--count", "33"},
         "--count takes a number 1 to 32, not '33'"},
        {{"6b", "read", "--id", kId1, "--addr", "220", "--count", "8"},
         "--count: bytes 220 to 227 run past the last byte address 223"},
        {{"6b", "read", "--id", "E0040100A1B2C3", "--addr", "0", "--count", "8"},
         "--id takes 16 hex digits, not 'E0040100A1B2C3'"},
        {{"6b", "write", "--id", kId1, "--addr", "8", "--data", std::string(66, '0')},
         "--data takes 1 to 32 bytes"},
        {{"6b", "write", "--id", kId1, "--addr", "200", "--data", std::string(64, '0')},
         "--data: bytes 200 to 231 run past the last byte address 223"},
        {{"6b", "lock", "--id", kId1, "--addr", "20"},
         "6b lock locks the byte for good: add --yes"},
        {{"6b", "lock-status", "--id", kId1}, "6b lock-status needs --id and --addr"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The port of a running simulator is given on purpose: a command that wrongly got past its
        // checks would find tags and change them, and the inventory at the end could show it.
        args.insert(args.end(), {"--port", port_});
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_NE(r.err.find("vq-uhf: " + std::string(c.err)), std::string::npos) << r.err;
    }
    // The refused kill and locks left the tags as they were.
    const CliRun r = runCli({"inventory", "--port", port_, "--csv"});
    // A kill that had gone through would show here as a missing EPC, with the other tag moved up
    // to index 1.
    EXPECT_EQ(csvWithoutTime(r.out), "round,index,epc\n1,1," + kEpcA + "\n1,2," + kEpcB + "\n");
}

// An option given twice, or one whose value is missing, is refused by its name: the command
// never runs with a value the person did not mean, nor with the next option taken as a value.
TEST_F(CliTest, RepeatedOrValuelessOptionsAreRefusedByName) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // The port is written out in the cases, not appended as in the other tests: some of them need
    // the option without a value to be the last word, and one repeats --port itself, once in each
    // of its two forms and once before the subcommand.
    const Case cases[] = {
        {{"inventory", "--port", port_, "--rounds", "2", "--rounds", "3"},
         "option --rounds is given more than once"},
        {{"--port", port_, "info", "--port=" + port_}, "option --port is given more than once"},
        {{"read", "--port", port_, "--epc", kEpcA, "--bank", "tid", "--addr", "0", "--words", "1",
          "--epc", kEpcB},
         "option --epc is given more than once"},
        {{"6b", "read", "--port", port_, "--id", kId1, "--addr", "0", "--count", "1", "--id", kId2},
         "option --id is given more than once"},
        {{"info", "--trace", "--port", port_}, "option --trace needs a value"},
        {{"info", "--port", port_, "--trace"}, "option --trace needs a value"},
        {{"read", "--port", port_, "--epc", kEpcA, "--bank", "--addr", "0", "--words", "1"},
         "option --bank needs a value"},
        {{"6b", "lock-status", "--port", port_, "--id", kId1, "--addr"},
         "option --addr needs a value"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        // The line end closes the search text, so the message must stop right after the option's
        // name and complaint.
        EXPECT_NE(r.err.find("vq-uhf: " + std::string(c.err) + "\n"), std::string::npos) << r.err;
    }
}

// decode needs no reader: one URI a line in the order given, the raw URI for what does not
// decode, and a word that is not an EPC refused by its value.
TEST_F(CliTest, DecodePrintsOneUriPerEpcInOrder) {
    // In the first EPC the bits after the header 30 are 011, the filter value 3 seen in the tag
    // URI, then 101 for partition 5, which gives a company prefix of seven digits. The last digits
    // 1A85 are the serial 6789. In the SSCC the digits 499602D2 are the reference 1234567890.
    const std::string sgtin = "3074257BF7194E4000001A85";
    const std::string sscc = "3174257BF4499602D2000000";
    const std::string badPartition = "3077257BF7194E4000001A85"; // SGTIN-96 with partition 7
    CliRun r = runCli({"decode", sgtin, badPartition, sscc});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "urn:epc:id:sgtin:0614141.812345.6789\n"
                     "urn:epc:raw:96.x3077257BF7194E4000001A85\n"
                     "urn:epc:id:sscc:0614141.1234567890\n");
    // The option stands between two EPCs, so it applies to the one before it as well. The tag URI
    // differs from the plain one by the scheme's size and the filter value, 3 here.
    r = runCli({"decode", sscc, "--tag-uri", sgtin});
    EXPECT_EQ(r.out, "urn:epc:tag:sscc-96:3.0614141.1234567890\n"
                     "urn:epc:tag:sgtin-96:3.0614141.812345.6789\n");

    // 30742 has five digits, an odd number. In the second case info is taken as an EPC word and
    // refused as such, although it is the name of a subcommand.
    const std::pair<std::vector<std::string>, const char*> refusals[] = {
        {{"decode", sgtin, "30742"},
         "decode takes EPCs of an even number of hex digits, 2 to "
         "124, not '30742'"},
        {{"decode", "--tag-uri", "info"}, "not 'info'"},
    };
    for (const auto& [args, err] : refusals) {
        r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << err;
        EXPECT_EQ(r.out, "") << err;
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    }
}

// Without EPCs decode reads them from standard input, one a line, each printed as it comes; a
// line that is not an EPC is named by its number and skipped (exit status 1). --json gives an
// object a line with the EPC beside its URI.
TEST_F(CliTest, DecodeReadsStandardInputAndSpeaksJson) {
    // Runs a small pipeline in sh. The program's path follows the script and so becomes $0, which
    // spares it any quoting in the text. printf turns the \n and \r in the input into real bytes,
    // so an input must hold no single quote and no percent sign. A pipeline's exit status is that
    // of its last command, here vq-uhf.
    const auto decode = [](const std::string& input, const std::string& options) {
        return vq::test::runCli(
            "/bin/sh",
            {"-c", "printf '" + input + "' | \"$0\" decode " + options, VQ_CLI_EXECUTABLE});
    };
    // Covers the harmless irregularities of a text file: an empty line, blanks around an EPC and a
    // carriage return before the line end are all passed over without a message.
    CliRun r = decode("3074257BF7194E4000001A85\\n\\n  3174257BF4499602D2000000 \\r\\n", "");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "urn:epc:id:sgtin:0614141.812345.6789\n"
                     "urn:epc:id:sscc:0614141.1234567890\n");
    EXPECT_EQ(r.err, "");
    // The last line has no line end and must still be decoded. The bad line in the middle costs
    // only itself: both neighbours are printed, and the status becomes 1.
    r = decode("3074257BF7194E4000001A85\\nnot-an-epc\\n3174257BF4499602D2000000",
               "--json --tag-uri");
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(
        r.out,
        R"({"epc":"3074257BF7194E4000001A85","uri":"urn:epc:tag:sgtin-96:3.0614141.812345.6789"})"
        "\n"
        R"({"epc":"3174257BF4499602D2000000","uri":"urn:epc:tag:sscc-96:3.0614141.1234567890"})"
        "\n");
    EXPECT_EQ(r.err, "vq-uhf: standard input, line 2: decode takes EPCs of an even number of hex "
                     "digits, 2 to 124, not 'not-an-epc'\n");
    // With an EPC on the command line the empty standard input plays no part: one object comes
    // out.
    r = decode("", "--json 3074257BF7194E4000001A85");
    EXPECT_EQ(r.out,
              R"({"epc":"3074257BF7194E4000001A85","uri":"urn:epc:id:sgtin:0614141.812345.6789"})"
              "\n");
    EXPECT_EQ(decode("", "").out, "") << "no input, no line";
}

// Each story starts on a fresh simulator and checks each command's effect through another one.
// A value from outside that a message of vq-uhf or vq-uhf-sim echoes (an option, an EPC word, a
// URL, a path, a scenario field) reaches the terminal with its control bytes escaped and cut to
// a readable length: no value clears the screen, rings the bell or forges a line.
TEST(CliMessages, ValuesFromOutsideAreEchoedEscapedAndCut) {
    const std::string clear = "\x1b[2J";
    // Just below 131072 bytes, the most Linux takes for a single argument including its closing
    // NUL, so the program can still be started with it.
    const std::string huge(131000, 'A');
    const auto scenario = std::filesystem::temp_directory_path() /
                          ("vq-cli-evil-" + std::to_string(::getpid()) + ".json");
    std::ofstream(scenario) << "{\"gen2\": [{\"epc\": \"0001\", \"\\u001b[2J\": 1}]}";
    const std::string sim = vq::test::simExecutable();
    // The cases run both programs, vq-uhf and the simulator, and none of them needs a reader: they
    // end with a refused command line, a trace that cannot be opened or a scenario that is not
    // accepted.
    const struct {
        std::string program;
        std::vector<std::string> args;
        int exitStatus;
        std::string shown; // how the value appears in the message
    } cases[] = {
        {VQ_CLI_EXECUTABLE, {"decode", clear + "01"}, 2, "not '\\e[2J01'"},
        {VQ_CLI_EXECUTABLE, {"decode", huge}, 2, "not 'AAAAAAAA"},
        {VQ_CLI_EXECUTABLE, {"info", "--port", "3\a"}, 2, "not '3\\x07'"},
        {VQ_CLI_EXECUTABLE, {"info", "--bogus" + clear}, 2, "unknown option --bogus\\e[2J"},
        {VQ_CLI_EXECUTABLE, {"info", "word\r\nvq-uhf: forged"}, 2, "'word\\r\\nvq-uhf: forged'"},
        {VQ_CLI_EXECUTABLE, {"read", "--epc", "00", "--bank", "tid\n"}, 2, "not 'tid\\n'"},
        {VQ_CLI_EXECUTABLE, {"inventory", "--mqtt", "mqtt://bro" + clear}, 2, "'bro\\e[2J'"},
        {VQ_CLI_EXECUTABLE,
         {"inventory", "--mqtt", "mqtt://u@h", "--mqtt-password-file", "/nonexistent/" + clear},
         2,
         "'/nonexistent/\\e[2J'"},
        {VQ_CLI_EXECUTABLE,
         {"info", "--port", "99", "--trace", "/nonexistent-dir/" + clear},
         1,
         "/nonexistent-dir/\\e[2J"},
        {sim, {"--bogus" + clear}, 2, "unknown option --bogus\\e[2J"},
        {sim, {"--scenario", "/nonexistent/" + clear}, 2, "/nonexistent/\\e[2J: cannot be read"},
        {sim, {"--scenario", scenario.string()}, 2, "gen2[0].\\e[2J: unknown field"},
    };
    for (const auto& c : cases) {
        const CliRun r = vq::test::runCli(c.program, c.args);
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        // Line ends are allowed because a message may have several lines. The cast matters where
        // char is signed: a byte of 0x80 or more would be negative there and count as a control
        // byte.
        EXPECT_FALSE(std::ranges::any_of(r.err, [](char ch) {
            return (static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F;
        })) << r.err;
        // Far above any message expected here and far below the 131000 bytes of the long value, so
        // the exact wording is free to change.
        EXPECT_LT(r.err.size(), 8000u) << "a long value is cut";
    }
    std::filesystem::remove(scenario);
}

// A registry entry names its device by any path, which may hold a line break or an escape
// sequence: `ports` shows it escaped in its table (one line per port, no control byte) and as
// a proper JSON string with --json.
TEST_F(CliTest, PortsEscapeTheDevicePathOfARegistryEntry) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vq-cli-evil-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A real line break and a real escape byte in a file name, which Linux allows. The link leads
    // to the simulator's terminal, so the port behind the odd name does answer.
    const auto evil = folder / "ev\nil\x1b[2J";
    std::filesystem::create_symlink(sim_->ptyPath(), evil);
    const std::filesystem::path registry = sim_->registryDir();
    std::filesystem::create_symlink(evil, registry / "COM70");
    // The owner link has this test's own process id as its target, a process that is alive during
    // both runs.
    std::filesystem::create_symlink(std::to_string(::getpid()), registry / "COM70.owner");
    // Both runs are made and the entries removed before anything is checked, so a failed check
    // cannot leave COM70 behind in the registry that the simulator uses.
    const CliRun text = runCli({"ports"});
    const CliRun json = runCli({"ports", "--json"});
    std::filesystem::remove(registry / "COM70");
    std::filesystem::remove(registry / "COM70.owner");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
    // What the table must show for the path: backslash and n for the line break, \e for the escape
    // byte.
    const std::string shown = folder.string() + "/ev\\nil\\e[2J registered";
    const auto lines = vq::test::lines(text.out);
    const auto row =
        std::ranges::find_if(lines, [](const std::string& l) { return l.rfind("COM70 ", 0) == 0; });
    // The space after COM70 in the search keeps a longer number such as COM700 from matching. The
    // row has to exist before it is looked into below.
    ASSERT_NE(row, lines.end()) << text.out;
    EXPECT_NE(row->find(shown), std::string::npos) << *row;
    EXPECT_NE(row->find("answers: address 0C"), std::string::npos) << *row;
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_NE(json.out.find(R"({"port":70,"device":")" + folder.string() +
                            R"(/ev\nil\u001b[2J","kind":"registered")"),
              std::string::npos)
        << json.out;
    // A raw line break in the device name would make two lines of the object.
    EXPECT_EQ(vq::test::lines(json.out).size(), 1u);
}

// Plays stories of several commands, where later steps read back what earlier ones did. Within a
// story the order therefore matters; between stories nothing is carried over, because each begins
// with a new simulator.
TEST_F(CliTest, TagCommandsTakeEffect) {
    struct Step {
        std::vector<std::string> args;
        int exitStatus;
        std::string out;
        // The empty text is the strict case, not a skipped check: a note on stderr then fails the
        // step.
        std::string err; // a part of stderr; "" = stderr stays empty
    };
    struct Story {
        const char* name;
        std::vector<Step> steps;
    };
    const std::string pwd = "12345678";
    const std::string inventoryBoth = "round,index,epc\n1,1," + kEpcA + "\n1,2," + kEpcB + "\n";
    const std::vector<std::string> inventory = {"inventory", "--csv"};
    // Some results come from the scenario's data. The two 6B IDs differ only in byte 7, D4 and D5,
    // so greater than D4 finds the second and less than D5 the first. After byte 20 is locked,
    // four bytes written from 18 stop there: AA and BB arrive, two bytes are reported, and the
    // read gives AABB0000. Block 2 covers words 2 and 3, so a write to word 3 fails while words 0
    // and 1 still take data. A rewritten EPC leaves the kill password as it was.
    const Story stories[] = {
        {"write, block write and erase, read back",
         {{{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data", "1234ABCD",
            "--password", pwd},
           0,
           "wrote 2 words\n",
           ""},
          {{"read", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--words", "2"},
           0,
           "1234 ABCD\n",
           ""},
          {{"write", "--block", "--epc", kEpcB, "--bank", "user", "--addr", "4", "--data",
            "00010002"},
           0,
           "wrote 2 words\n",
           ""},
          {{"read", "--epc", kEpcB, "--bank", "user", "--addr", "4", "--words", "2"},
           0,
           "0001 0002\n",
           ""},
          // EPC bytes 10-11 (0001) choose tag A alone.
          {{"write", "--epc", "000000000000000000000001", "--mask-addr", "10", "--mask-len", "2",
            "--bank", "user", "--addr", "8", "--data", "BEEF", "--password", pwd},
           0,
           "wrote 1 word\n",
           ""},
          {{"read", "--epc", kEpcA, "--bank", "user", "--addr", "8", "--words", "1"},
           0,
           "BEEF\n",
           ""},
          {{"erase", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--words", "2", "--password",
            pwd},
           0,
           "erased 2 words\n",
           ""},
          {{"read", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--words", "2"},
           0,
           "0000 0000\n",
           ""}}},
        {"lock, then writes refused",
         {{{"lock", "--epc", kEpcB, "--area", "user", "--level", "perma-secured", "--yes"},
           0,
           "user perma-secured\n",
           ""},
          {{"write", "--epc", kEpcB, "--bank", "user", "--addr", "0", "--data", "1234"},
           1,
           "",
           "vq-uhf: tag error 0x04 (Memory Locked and unwritable)\n"},
          {{"lock", "--epc", kEpcA, "--area", "user", "--level", "secured", "--password", pwd},
           0,
           "user secured\n",
           ""},
          {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data", "1234"},
           1,
           "",
           "result 0x05 (Access Password Error)"},
          {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data", "1234",
            "--password", pwd},
           0,
           "wrote 1 word\n",
           ""}}},
        {"kill, then inventory without the tag",
         {{{"kill", "--epc", kEpcA, "--kill-password", "00000001", "--yes"}, 1, "", "result 0x09"},
          {inventory, 0, inventoryBoth, ""},
          {{"kill", "--epc", kEpcA, "--kill-password", "87654321", "--yes"}, 0, "killed\n", ""},
          {inventory, 0, "round,index,epc\n1,1," + kEpcB + "\n", ""}}},
        // The reader writes whichever tag answers first: with two in the field that takes
        // --any, and the output says which EPC was replaced.
        {"write-epc in a crowded field, then with one tag",
         {{{"write-epc", "--new-epc", "11112222", "--password", pwd},
           1,
           "",
           "vq-uhf: writing the EPC refused: 2 tags answered the inventory before the write"},
          {inventory, 0, inventoryBoth, ""},
          {{"write-epc", "--new-epc", "11112222", "--password", pwd, "--any"},
           0,
           "wrote EPC 11112222 (was " + kEpcA + ")\n",
           ""},
          {inventory, 0, "round,index,epc\n1,1,11112222\n1,2," + kEpcB + "\n", ""},
          {{"kill", "--epc", "11112222", "--kill-password", "87654321", "--yes"},
           0,
           "killed\n",
           ""},
          {{"write-epc", "--new-epc", "3333"}, 0, "wrote EPC 3333 (was " + kEpcB + ")\n", ""},
          {{"write-epc", "--new-epc", "4444", "--json"},
           0,
           "{\"epc\":\"4444\",\"previous_epc\":\"3333\"}\n",
           ""},
          {inventory, 0, "round,index,epc\n1,1,4444\n", ""}}},
        {"protect, unprotect and protect --any, checked",
         {{{"protect-status"}, 0, "not protected\n", ""},
          {{"protect", "--epc", kEpcA, "--password", pwd}, 0, "protected\n", ""},
          {{"protect-status"}, 0, "protected\n", ""},
          {inventory, 0, "round,index,epc\n1,1," + kEpcB + "\n", ""},
          {{"unprotect", "--password", pwd}, 0, "unprotected\n", ""},
          {{"protect-status"}, 0, "not protected\n", ""},
          {inventory, 0, inventoryBoth, ""},
          {{"protect", "--any", "--password", pwd}, 0, "protected\n", ""},
          {{"protect-status"}, 0, "protected\n", ""}}},
        {"eas set and clear, checked",
         {{{"eas", "check"}, 0, "no alarm\n", ""},
          {{"eas", "set", "--epc", kEpcB, "--password", pwd}, 0, "eas set\n", ""},
          {{"eas", "check"}, 0, "alarm\n", ""},
          {{"eas", "clear", "--epc", kEpcB, "--password", pwd}, 0, "eas cleared\n", ""},
          {{"eas", "check"}, 0, "no alarm\n", ""}}},
        {"lock-block, then writes into the block refused",
         {{{"lock-block", "--epc", kEpcA, "--addr", "2", "--password", pwd, "--yes"},
           0,
           "locked block 2\n",
           ""},
          {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "3", "--data", "0001",
            "--password", pwd},
           1,
           "",
           "tag error 0x04 (Memory Locked and unwritable)"},
          {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data", "00010002",
            "--password", pwd},
           0,
           "wrote 2 words\n",
           ""}}},
        {"6b inventory, one and by condition",
         {{{"6b", "inventory"}, 0, kId1 + "\n", ""},
          {{"6b", "inventory", "--condition", "greater", "--addr", "7", "--data", "D4"},
           0,
           kId2 + "\n",
           ""},
          {{"6b", "inventory", "--condition", "less", "--addr", "7", "--data", "D5"},
           0,
           kId1 + "\n",
           ""},
          {{"6b", "inventory", "--condition", "unequal", "--addr", "0", "--data", kId1},
           0,
           kId2 + "\n",
           ""},
          {{"6b", "inventory", "--condition", "equal", "--addr", "0", "--data", "E004"},
           0,
           kId1 + "\n" + kId2 + "\n",
           ""},
          {{"6b", "inventory", "--condition", "equal", "--addr", "0", "--data", "E005"},
           0,
           "",
           ""}}},
        {"6b write, read back",
         {{{"6b", "write", "--id", kId1, "--addr", "16", "--data", "0102030405"},
           0,
           "wrote 5 bytes\n",
           ""},
          {{"6b", "read", "--id", kId1, "--addr", "16", "--count", "5"}, 0, "0102030405\n", ""},
          {{"6b", "read", "--id", kId2, "--addr", "16", "--count", "5"}, 0, "0000000000\n", ""}}},
        {"6b lock, checked, and a write that stops at it",
         {{{"6b", "lock-status", "--id", kId1, "--addr", "20"}, 0, "unlocked\n", ""},
          {{"6b", "lock", "--id", kId1, "--addr", "20", "--yes"}, 0, "locked byte 20\n", ""},
          {{"6b", "lock-status", "--id", kId1, "--addr", "20"}, 0, "locked\n", ""},
          {{"6b", "lock-status", "--id", kId1, "--addr", "21"}, 0, "unlocked\n", ""},
          {{"6b", "write", "--id", kId1, "--addr", "18", "--data", "AABBCCDD"},
           1,
           "wrote 2 bytes\n",
           "result 0x10 (There is some locked bytes,write fail)"},
          {{"6b", "read", "--id", kId1, "--addr", "18", "--count", "4"}, 0, "AABB0000\n", ""}}},
    };
    for (const Story& story : stories) {
        // Kills and permanent locks cannot be undone by a command, so a story could not put the
        // field back for the next one.
        startSimulator();
        for (const Step& step : story.steps) {
            std::vector<std::string> args = step.args;
            // Added here and not in the table, since the restart above may have changed port_
            // after the table was built.
            args.insert(args.end(), {"--port", port_});
            const CliRun r = runCli(args);
            // args already ends in --port and its value, so args[1] exists even for a step of one
            // word such as protect-status.
            const std::string where = std::string(story.name) + ": " + args[0] + " " + args[1];
            EXPECT_EQ(r.exitStatus, step.exitStatus) << where << "\n" << r.err;
            // Both sides go without times: the expected inventories are written without that
            // column, and other outputs pass through unchanged.
            EXPECT_EQ(csvWithoutTime(r.out), step.out) << where;
            if (step.err.empty()) {
                EXPECT_EQ(r.err, "") << where;
            } else {
                EXPECT_NE(r.err.find(step.err), std::string::npos) << where << "\n" << r.err;
            }
        }
    }
}

// Every verb that prints: when its output cannot be written (a full disk), the exit status is 1
// and standard error says so on one line (the runs with a summary add it), whatever the verb
// did with the reader.
TEST_F(CliTest, EveryVerbSaysWhenItsOutputIsLost) {
    const std::string pwd = "12345678";
    const auto err =
        std::filesystem::temp_directory_path() / ("vq-cli-full-" + std::to_string(::getpid()));
    struct Case {
        std::vector<std::string> args;
        // Set for the runs that end with a summary on stderr; they are expected to write two lines
        // there, the others one.
        bool withSummary = false;
    };
    const std::string journal = err.string() + ".jsonl";
    // The commission case at the end writes a journal and a ledger, so leftovers under the same
    // names are removed first.
    std::filesystem::remove(journal);
    std::filesystem::remove(journal + ".ledger");
    // In this order each verb succeeds on the simulator of the fixture.
    const Case cases[] = {
        {{"--version"}},
        {{"info", "--help"}},
        {{"ports"}},
        {{"ports", "--json"}},
        {{"info", "--port", port_}},
        {{"info", "--json", "--port", port_}},
        {{"config", "--port", port_}},
        {{"config", "--json", "--port", port_}},
        {{"config", "--power", "20", "--port", port_}},
        {{"read", "--epc", kEpcB, "--bank", "tid", "--addr", "0", "--words", "2", "--port", port_}},
        {{"read", "--epc", kEpcB, "--bank", "tid", "--addr", "0", "--words", "2", "--json",
          "--port", port_}},
        {{"write", "--epc", kEpcB, "--bank", "user", "--addr", "0", "--data", "1234", "--port",
          port_}},
        {{"erase", "--epc", kEpcB, "--bank", "user", "--addr", "0", "--words", "1", "--json",
          "--port", port_}},
        {{"lock", "--epc", kEpcA, "--area", "user", "--level", "secured", "--password", pwd,
          "--port", port_}},
        {{"lock-block", "--epc", kEpcA, "--addr", "2", "--password", pwd, "--yes", "--port",
          port_}},
        {{"eas", "set", "--epc", kEpcB, "--password", pwd, "--port", port_}},
        {{"eas", "check", "--port", port_}},
        {{"eas", "clear", "--epc", kEpcB, "--password", pwd, "--json", "--port", port_}},
        {{"protect-status", "--port", port_}},
        {{"protect", "--epc", kEpcA, "--password", pwd, "--port", port_}},
        {{"unprotect", "--password", pwd, "--port", port_}},
        {{"6b", "inventory", "--port", port_}},
        {{"6b", "inventory", "--json", "--condition", "equal", "--addr", "0", "--data", "E004",
          "--port", port_}},
        {{"6b", "write", "--id", kId1, "--addr", "16", "--data", "01", "--port", port_}},
        {{"6b", "read", "--id", kId1, "--addr", "16", "--count", "1", "--port", port_}},
        {{"6b", "lock", "--id", kId1, "--addr", "16", "--yes", "--port", port_}},
        {{"6b", "lock-status", "--id", kId1, "--addr", "16", "--port", port_}},
        {{"inventory", "--port", port_}},
        {{"inventory", "--format", "jsonl", "--port", port_}},
        {{"inventory", "--follow", "--duration", "0.3", "--format", "csv", "--port", port_}, true},
        {{"watch", "--duration", "0.3", "--port", port_}, true},
        {{"decode", kEpcA}},
        {{"encode", "urn:epc:id:sgtin:0614141.812345.6789"}},
        {{"kill", "--epc", kEpcA, "--kill-password", "87654321", "--yes", "--port", port_}},
        {{"write-epc", "--new-epc", "3333", "--port", port_}},
        {{"commission", "--tag-uri", "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}",
          "--serial-start", "1000", "--count", "1", "--journal", journal, "--ledger",
          journal + ".ledger", "--port", port_},
         true},
    };
    // The order of the list carries state. Tag A is protected and then unprotected, so the
    // inventories after it and the kill can reach it. The kill comes before write-epc, which then
    // finds one tag in the field and needs no --any. A case inserted in between has to leave the
    // field fit for those that follow.
    for (const Case& c : cases) {
        const std::string name = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        // /dev/full can be opened like a file, but a write to it fails with "No space left on
        // device", so the loss shows only when the program writes or flushes.
        const pid_t pid = startCli(c.args, "/dev/full", err);
        ASSERT_GT(pid, 0) << name;
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string errors = slurp(err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << name << "\n" << errors;
        const std::vector<std::string> lines = vq::test::lines(errors);
        // The exact number matters: one loss must not be reported again for further lines of
        // output.
        EXPECT_EQ(lines.size(), c.withSummary ? 2u : 1u) << name << "\n" << errors;
        // Counts the lines that begin with the message, so the summary may stand before or after
        // it.
        EXPECT_EQ(std::ranges::count_if(lines,
                                        [](const std::string& line) {
                                            return line.rfind("vq-uhf: standard output: No space "
                                                              "left on device",
                                                              0) == 0;
                                        }),
                  1)
            << name << "\n"
            << errors;
    }
    std::filesystem::remove(err);
    std::filesystem::remove(journal);
}

// More matching 6B tags than the driver's list holds: the IDs that fit are printed, and the cut
// is noted on stderr.
TEST_F(CliTest, Iso6bInventoryCutShortListsWhatFitAndSaysSo) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("vq-cli-6b-" + std::to_string(::getpid()) + ".json");
    {
        // The stream lives in its own block and is closed at its end; the simulator started below
        // would otherwise find an incomplete file.
        std::ofstream out(path);
        out << R"({"iso6b": [)";
        // 630 tags, five more than the 625 IDs expected in the output, so the list is sure to be
        // cut.
        for (int i = 0; i < 630; ++i) {
            // 16 hex digits and the closing NUL. The number fills the last eight digits, so i = 1
            // gives E004010000000001 and all IDs start with E004, the condition used below.
            char id[17];
            std::snprintf(id, sizeof id, "E0040100%08X", static_cast<unsigned>(i));
            out << (i ? "," : "") << R"({"id": ")" << id << R"("})";
        }
        out << "]}";
    }
    // A simulator of its own beside the one of the fixture, so the command names this one's port
    // and not port_.
    vq::test::SimProcess sim({"--scenario", path.string(), "--fixed-order"});
    const CliRun r = runCli({"6b", "inventory", "--condition", "equal", "--addr", "0", "--data",
                             "E004", "--port", std::to_string(sim.com())});
    std::filesystem::remove(path);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 625);
    // 34 characters are the first two lines, 16 digits and a line end each.
    EXPECT_EQ(r.out.substr(0, 34), "E004010000000000\nE004010000000001\n");
    EXPECT_NE(r.err.find("vq-uhf: note: the 6B inventory ended with result 0x17 (6B more data)"),
              std::string::npos)
        << r.err;
}

// An inventory with a fixed number of rounds that a signal interrupts: the program must come to
// its own end, report the signal in its status and leave the port usable.
TEST_F(CliTest, SignalsEndALongInventoryAndFreeThePort) {
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-rounds-" + std::to_string(::getpid()));
    // The passes share one simulator, so a port still held after one signal would also spoil the
    // next pass.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t pid =
            startCli({"inventory", "--port", port_, "--rounds", "100000"}, out, "/dev/null");
        ASSERT_GT(pid, 0);
        // Once it reports rounds, it holds the port.
        for (int i = 0; i < 500 && slurp(out).find("round 2:") == std::string::npos; ++i) {
            ::usleep(10000);
        }
        // The wait above gives up after 500 looks of 10 ms; this check tells a program that never
        // got going from one that ends badly.
        ASSERT_NE(slurp(out).find("round 2:"), std::string::npos) << slurp(out);
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A process that the signal killed directly would not count as exited, even though a shell
        // would show the same number for it.
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed it without its own end";
        // The shell's convention: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP. With --follow a
        // signal is the normal end and gives 0 instead.
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        // A second program opening the same port is the proof that it was released.
        EXPECT_EQ(runCli({"info", "--port", port_}).exitStatus, 0) << "port still held";
    }
    std::filesystem::remove(out);
}

// A registry directory others may write is refused, and the command line says why where the
// user looks: opening a number from it, and the port list.
TEST(CliRegistry, ARegistryOthersMayWriteIsRefusedWithTheReason) {
    // Not const, because mkdtemp writes the name it chose over the X characters.
    std::string dir = (std::filesystem::temp_directory_path() / "vq-cli-reg-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(dir.data()));
    // mkdtemp makes a directory for its owner alone, so the rights that cause the refusal are set
    // here. chmod is not subject to the umask.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    // The directory gets an entry with a living owner, this process, so that an unlisted COM61 is
    // due to the refusal and not to an empty directory.
    ASSERT_EQ(::symlink("/dev/null", (dir + "/COM61").c_str()), 0);
    ASSERT_EQ(::symlink(std::to_string(::getpid()).c_str(), (dir + "/COM61.owner").c_str()), 0);
    const std::vector<std::string> env{"VQ_UHF_RUNTIME_DIR=" + dir};
    const std::string reason = "the COM registry " + dir + " is refused: group or others may write";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--port", "61"}, {"ports"}}) {
        const CliRun r = vq::test::runCli(VQ_CLI_EXECUTABLE, args, env);
        // The port list still succeeds, with the reason on stderr and no COM61 in it. Opening a
        // number from the refused directory is a failure.
        EXPECT_EQ(r.exitStatus, args[0] == "ports" ? 0 : 1) << args[0];
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("COM61"), std::string::npos) << r.out;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(CliTest, TraceOptionRecordsTheFrames) {
    const auto trace = std::filesystem::temp_directory_path() /
                       ("vq-cli-trace-" + std::to_string(::getpid()) + ".log");
    // Starts without a leftover, so that the text found below comes from this run.
    std::filesystem::remove(trace);
    ASSERT_EQ(runCli({"info", "--port", port_, "--trace", trace.string()}).exitStatus, 0);
    const std::string text = slurp(trace);
    // One frame in each direction and the name of a call are enough here; the bytes that follow
    // are left open.
    EXPECT_NE(text.find("-> A5"), std::string::npos) << text;
    EXPECT_NE(text.find("<- 5A"), std::string::npos) << text;
    EXPECT_NE(text.find("GetInfo"), std::string::npos) << text;
    std::filesystem::remove(trace);
}

// A trace that cannot be written is refused before the port is held, whether asked for by
// option or by VQ_UHF_TRACE: a FIFO nobody reads (which would block forever), a device that
// swallows it, a folder, a missing folder. The port is still free afterwards.
TEST_F(CliTest, ATraceThatCannotBeWrittenIsRefusedBeforeThePort) {
    const auto fifo =
        std::filesystem::temp_directory_path() / ("vq-cli-fifo-" + std::to_string(::getpid()));
    // mkfifo fails when the name is taken, even by another FIFO.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        // What follows the quoted path in the message. The first two are the program's own words,
        // the last two those of the system.
        const char* reason;
    };
    const Case cases[] = {
        {fifo.string(), "it is a FIFO nobody reads"},
        {"/dev/full", "it is no regular file"},
        {std::filesystem::temp_directory_path().string(), "Is a directory"},
        {"/nonexistent-dir/t.log", "No such file or directory"},
    };
    // Each path is tried both ways, eight runs in all. The same message is expected from both.
    for (const Case& c : cases) {
        for (bool byEnvironment : {false, true}) {
            SCOPED_TRACE(c.path + (byEnvironment ? " (VQ_UHF_TRACE)" : " (--trace)"));
            std::vector<std::string> args{"info", "--port", port_};
            std::vector<std::string> env;
            if (byEnvironment) {
                // The variable goes into the environment of the started program, so later runs of
                // this test do not inherit it.
                env.push_back("VQ_UHF_TRACE=" + c.path);
            } else {
                args.insert(args.end(), {"--trace", c.path});
            }
            const CliRun r = vq::test::runCli(VQ_CLI_EXECUTABLE, args, env);
            // 1 and not 2: the command line itself is well formed, it is the file that does not
            // work.
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("'" + c.path + "': " + c.reason), std::string::npos) << r.err;
            EXPECT_EQ(vq::test::lines(r.err).size(), 1u) << r.err;
        }
    }
    std::filesystem::remove(fifo);
    // The same info without a trace succeeds, so none of the refused runs left the port taken.
    EXPECT_EQ(runCli({"info", "--port", port_}).exitStatus, 0) << "port still held";
}

// A trace write that fails halfway (here the file size limit) stops the trace and is said once
// when the command ends; the command's own result stands.
TEST_F(CliTest, ATraceWriteThatFailsIsSaidOnce) {
    // The shell in the run below ignores SIGXFSZ, sets the size limit and then replaces itself
    // with vq-uhf. Ignored signals and limits both survive exec, so a write beyond the limit comes
    // back as the error "File too large" and does not kill the program. $0 is its path, and "$@"
    // passes on the remaining arguments.
    const auto trace = std::filesystem::temp_directory_path() /
                       ("vq-cli-full-" + std::to_string(::getpid()) + ".log");
    // 2048 bytes are four blocks of 512, exactly the limit set below, so the first byte of trace
    // is already one too many.
    std::ofstream(trace) << std::string(2048, 'x');
    // ulimit -f counts 512-byte blocks in sh: the file is already at the limit.
    const CliRun r = vq::test::runCli(
        "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", VQ_CLI_EXECUTABLE,
                    "inventory", "--port", port_, "--rounds", "3", "--trace", trace.string()});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("300833B2DDD9014000000001"), std::string::npos) << r.out;
    // The whole of stderr is compared: a second message, from a later frame or round, would fail
    // here.
    EXPECT_EQ(r.err, "vq-uhf: the trace file '" + trace.string() +
                         "' could not be written (File too large); the trace stopped\n");
    // The old content is untouched, and nothing was added to it.
    EXPECT_EQ(std::filesystem::file_size(trace), 2048u);
    std::filesystem::remove(trace);
}

// With standard output closed by the caller, the trace file (opened first) must not become
// descriptor 1 and take the CSV meant for the closed output.
TEST_F(CliTest, ClosedStandardOutputNeverReachesTheTraceFile) {
    const auto trace = std::filesystem::temp_directory_path() /
                       ("vq-cli-closed-" + std::to_string(::getpid()) + ".log");
    const auto err = trace.string() + ".err";
    std::filesystem::remove(trace);
    // The empty path leaves standard output closed. A newly opened file takes the lowest free
    // descriptor, so the trace would become descriptor 1 if the program did not fill the gap
    // first, and the CSV would land in it.
    const pid_t pid = startCli({"inventory", "--port", port_, "--rounds", "2", "--format", "csv",
                                "--trace", trace.string()},
                               "", err);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string text = slurp(trace);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(err);
    // The trace must really have been written, or the two checks after it would prove nothing.
    EXPECT_NE(text.find("Inventory"), std::string::npos) << text;
    EXPECT_EQ(text.find("round,index"), std::string::npos) << text;
    // The comma makes it a CSV field: the digits alone could also belong to traced data.
    EXPECT_EQ(text.find("300833B2DDD9014000000001,"), std::string::npos) << text;
    std::filesystem::remove(trace);
    std::filesystem::remove(err);
}

// Kills the simulator in the middle of a long inventory and starts another under the same number.
// The rounds in between fail and the later ones read again, so the run reaches round 60 and ends
// with status 1.
TEST_F(CliTest, InventoryLoopGoesOnWhenTheReaderComesBack) {
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-replug-" + std::to_string(::getpid()));
    const auto err = out.string() + ".err";
    const pid_t pid = startCli(
        {"inventory", "--port", port_, "--rounds", "60", "--interval", "50", "--csv"}, out, err);
    ASSERT_GT(pid, 0);
    // Waits for a row of round 3, so the reader was in use before it disappears. The wait gives up
    // after 500 looks of 10 ms.
    for (int i = 0; i < 500 && slurp(out).find("\n3,") == std::string::npos; ++i) {
        ::usleep(10000);
    }
    // Unplugged: the simulator dies; plugged in again: the same number, a new process.
    const std::string registry = sim_->registryDir();
    // The number and the registry directory are noted before the stop, because the new simulator
    // must appear in the same place under the same number for the running program to find it.
    const int com = sim_->com();
    // SIGKILL cannot be caught, so the simulator has no chance to say goodbye or tidy up, much
    // like a pulled plug.
    sim_->stop(SIGKILL);
    ::usleep(400000);
    vq::test::SimProcess again({"--scenario", scenario_.string(), "--com", std::to_string(com)},
                               registry);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Both files are read and then removed ahead of the checks, so that a failing one leaves
    // nothing in the temporary folder.
    const std::string text = slurp(out);
    const std::string errors = slurp(std::filesystem::path(err));
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "some rounds failed";
    EXPECT_NE(errors.find("was lost"), std::string::npos) << errors;
    // The returned reader is announced under the number it had before.
    EXPECT_NE(errors.find("COM" + port_ + " reconnected"), std::string::npos) << errors;
    // The row of round 60 proves that tags were read again, not merely that the loop counted on.
    EXPECT_NE(text.find("\n60,1,"), std::string::npos) << "the last round read tags:\n" << text;
}

namespace {

// Kept as text because it is built into longer patterns. It has no group of its own, so the group
// numbers of those patterns do not shift.
const char* const kIsoTime = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";

// Waits up to 5 s until the file holds text.
bool waitForText(const std::filesystem::path& file, const std::string& text) {
    // Looks before it sleeps, so a text that is already there costs no time.
    for (int i = 0; i < 500; ++i) {
        if (slurp(file).find(text) != std::string::npos) {
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

// Waits without a time limit and collects the process, so it can be used once per pid. -1 stands
// for an end by signal, a value that no exit status can have.
int exitStatusOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Every output format of one round, with and without the URIs, line by line.
TEST_F(CliTest, InventoryFormats) {
    // The first EPC decodes as an SGTIN, the second does not and is shown as a raw URI of 96 bits,
    // its 24 hex digits. The URIs go into the patterns as they are; their dots also match
    // themselves.
    const std::string t = kIsoTime;
    const std::string uriA = "urn:epc:id:sgtin:0867360217.005.1";
    const std::string uriB = "urn:epc:raw:96.x" + kEpcB;
    const struct {
        std::vector<std::string> options;
        // Only the time and the number of the terminal device vary from run to run; the rest of a
        // line is fixed. In the JSON lines port and com both carry the simulator's number.
        std::vector<std::string> lines; // regular expressions
    } cases[] = {
        {{"--format", "text"},
         {R"(round 1: 2 tags, result 0x01 \(inventory finished\))", "  " + kEpcA, "  " + kEpcB}},
        {{"--decode"},
         {R"(round 1: 2 tags, result 0x01 \(inventory finished\))", "  " + kEpcA + "  " + uriA,
          "  " + kEpcB + "  " + uriB}},
        {{"--format", "csv"},
         {"round,index,epc,time", "1,1," + kEpcA + "," + t, "1,2," + kEpcB + "," + t}},
        {{"--csv", "--format", "csv"},
         {"round,index,epc,time", "1,1," + kEpcA + "," + t, "1,2," + kEpcB + "," + t}},
        {{"--csv", "--decode"},
         {"round,index,epc,time,uri", "1,1," + kEpcA + "," + t + "," + uriA,
          "1,2," + kEpcB + "," + t + "," + uriB}},
        {{"--format", "jsonl"},
         {R"(\{"time":")" + t + R"(","round":1,"index":1,"epc":")" + kEpcA + R"(","port":)" +
              port_ + R"(,"device":"/dev/pts/\d+","com":)" + port_ + "}",
          R"(\{"time":")" + t + R"(","round":1,"index":2,"epc":")" + kEpcB + R"(","port":)" +
              port_ + R"(,"device":"/dev/pts/\d+","com":)" + port_ + "}"}},
        {{"--format", "jsonl", "--decode"},
         {R"(\{"time":")" + t + R"(","round":1,"index":1,"epc":")" + kEpcA + R"(","uri":")" + uriA +
              R"(","port":)" + port_ + R"(,"device":"/dev/pts/\d+","com":)" + port_ + R"(\})",
          R"(\{"time":")" + t + R"(","round":1,"index":2,"epc":")" + kEpcB + R"(","uri":")" + uriB +
              R"(","port":)" + port_ + R"(,"device":"/dev/pts/\d+","com":)" + port_ + R"(\})"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"inventory", "--port", port_};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun r = runCli(args);
        const std::string name = c.options.front() + " " + c.options.back();
        EXPECT_EQ(r.exitStatus, 0) << name << "\n" << r.err;
        EXPECT_EQ(r.err, "") << name;
        const std::vector<std::string> lines = vq::test::lines(r.out);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(lines.size(), c.lines.size()) << name << "\n" << r.out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A full match: extra text before or after the expected line fails.
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(c.lines[i])))
                << name << ": " << lines[i] << "\nexpected: " << c.lines[i];
        }
    }
}

// Pairs of options that exclude each other, and values out of range. --csv together with --format
// csv is no contradiction and is accepted in InventoryFormats; with jsonl it is refused. The
// longest duration, 2678400 seconds, is 31 days.
TEST_F(CliTest, InventoryOutputOptionsThatContradictAreRefused) {
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"inventory", "--follow", "--rounds", "3"},
         "--follow runs until a signal: give it or --rounds, not both"},
        {{"inventory", "--csv", "--format", "jsonl"}, "--csv is --format csv: give one of them"},
        {{"inventory", "--format", "xml"}, "--format takes text, csv or jsonl, not 'xml'"},
        {{"inventory", "--duration", "5"}, "--duration goes with --follow"},
        {{"inventory", "--follow", "--duration", "0"},
         "--duration takes seconds, more than 0 and at most 2678400, not '0'"},
        {{"watch", "--rounds", "3"}, "option --rounds does not apply to watch"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", port_});
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        // With the line end in the search text, the message has to be complete, not just begin
        // this way.
        EXPECT_NE(r.err.find("vq-uhf: " + std::string(c.err) + "\n"), std::string::npos) << r.err;
    }
}

// --follow reads until a signal; what it wrote is whole lines, one per read, and the summary on
// stderr counts exactly those.
TEST_F(CliTest, FollowRunsUntilASignalAndSaysWhatItRead) {
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-follow-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(out.string() + ".err");
    // The three signals must behave alike: status 0, whole lines and a matching summary.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t pid = startCli(
            {"inventory", "--port", port_, "--follow", "--interval", "20", "--format", "jsonl"},
            out, err);
        ASSERT_GT(pid, 0);
        // By round 3 several rounds are complete, so the summary has more than one to count.
        ASSERT_TRUE(waitForText(out, "\"round\":3,")) << slurp(out);
        ::kill(pid, sig);
        EXPECT_EQ(exitStatusOf(pid), 0) << "a signal is how --follow ends";

        const std::vector<std::string> lines = vq::test::lines(slurp(out));
        // The only group is the round number. The index can be 1 or 2, as the scenario has two
        // Gen2 tags.
        const std::regex read(R"(\{"time":")" + std::string(kIsoTime) +
                              R"(","round":(\d+),"index":[12],"epc":"[0-9A-F]{24}","port":)" +
                              port_ + R"(,"device":"/dev/pts/\d+","com":)" + port_ + "}");
        std::smatch m;
        // The last line tells how many rounds were made. The match keeps iterators into that
        // string, so the list of lines has to stay alive until the number is copied out.
        ASSERT_TRUE(std::regex_match(lines.back(), m, read)) << lines.back();
        const std::string rounds = m[1].str();
        for (const std::string& line : lines) {
            EXPECT_TRUE(std::regex_match(line, read)) << line;
        }
        // The expected summary is built from the output itself: if the last line belongs to round
        // 5 and there are 10 lines, it must say 5 rounds and 10 reads. A read that was counted but
        // not written, or the reverse, shows up here.
        const std::string summary = "vq-uhf: " + rounds + " rounds (0 failed), " +
                                    std::to_string(lines.size()) + " reads, 2 distinct tags, ";
        // Only the beginning is compared, since the figures after it depend on timing.
        EXPECT_EQ(slurp(err).rfind(summary, 0), 0u) << slurp(err) << "\nexpected: " << summary;
        EXPECT_NE(slurp(err).find(" reads/s, "), std::string::npos) << slurp(err);
    }
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

namespace {

// Reads the pipe until its writer closes it or `timeout` passes, pausing `pause` between reads.
std::string drainPipe(int readEnd, std::chrono::milliseconds pause,
                      std::chrono::milliseconds timeout) {
    std::string text;
    // The steady clock is not moved by changes of the system time.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Waits at most 100 ms at a time, so the deadline is looked at again even when nothing
        // arrives.
        pollfd p{readEnd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        // At most 4096 bytes are taken per turn. With a pause of 20 ms, a pipe holding 64 KiB
        // needs 16 turns, about a third of a second: that makes the slow reader.
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n == 0) {
            break; // the writer is gone
        }
        // A negative result, such as an empty non-blocking pipe, is no end: the loop pauses and
        // tries again until the deadline.
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_for(pause);
    }
    return text;
}

// Ends a started program however the test leaves, so that a failed check leaves none behind.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit() {
        // With WNOHANG, 0 means the child is still running, and only then is it killed and
        // collected. If the test has already waited for it, the call returns -1 and no signal goes
        // to a number that might belong to another process by now.
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Waits until nobody takes bytes out of a full pipe and its writer has stopped adding any. A
// pipe written in whole lines of a long round is full before it holds its 64 KiB: pieces of
// several pages do not share one.
bool waitUntilFull(int readEnd, int atLeast = 60000) {
    // No amount can equal -1, so the first look never counts as unchanged.
    int before = -1;
    int still = 0; // how many looks in a row found the same amount
    // 500 looks of 20 ms: gives up after about ten seconds.
    for (int i = 0; i < 500; ++i) {
        int queued = 0;
        ::ioctl(readEnd, FIONREAD, &queued);
        // Any change starts the count again. Ten equal comparisons in a row mean about 200 ms
        // without a new byte.
        still = queued == before ? still + 1 : 0;
        // The lower bound is needed as well as the standstill: a program that has not written yet
        // also leaves the amount unchanged, at 0.
        if (queued > atLeast && still >= 10) {
            return true;
        }
        before = queued;
        ::usleep(20000);
    }
    return false;
}

} // namespace

// A signal while standard output is blocked (the reader of a pipe is slow) is still the ordinary
// end of --follow: the line being written is finished, the round's other lines follow when the
// reader takes them within a short time, and the summary counts exactly the lines written. A
// reader that takes nothing more cannot hold the program: it ends all the same, says why, and
// counts only the whole lines that went out, and the pipe holds no half line.
TEST_F(CliTest, ASignalWhileTheOutputIsBlockedLosesNoLineThatIsCounted) {
    const auto fifo =
        std::filesystem::temp_directory_path() / ("vq-cli-fifo-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(fifo.string() + ".err");
    // Group 1 is the round and group 2 the index within it; the checks below follow the sequence
    // with both.
    const std::regex read(R"(\{"time":")" + std::string(kIsoTime) +
                          R"(","round":(\d+),"index":([12]),"epc":"[0-9A-F]{24}","port":)" + port_ +
                          R"(,"device":"/dev/pts/\d+","com":)" + port_ + "}");
    for (const bool readerTakesThem : {true, false}) {
        SCOPED_TRACE(readerTakesThem ? "a slow reader" : "a reader that takes nothing more");
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opened before the program starts, because opening a FIFO for writing normally waits for
        // a reader. O_NONBLOCK lets this side open at once without a writer.
        const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(readEnd, 0);
        const pid_t pid =
            startCli({"inventory", "--port", port_, "--follow", "--format", "jsonl"}, fifo, err);
        ASSERT_GT(pid, 0);
        const KillOnExit guard{pid};
        // The signal is to hit a blocked write, so it is sent only once the pipe takes nothing
        // more.
        ASSERT_TRUE(waitUntilFull(readEnd)) << slurp(err);
        ::kill(pid, SIGINT);
        std::string text;
        if (readerTakesThem) {
            // The reader comes back a little later: the write the signal interrupted has to
            // wait for it.
            std::this_thread::sleep_for(300ms);
            // Ends when the program closes its side; the 20 seconds are only a limit for a program
            // that hangs.
            text = drainPipe(readEnd, 20ms, 20s);
        } else {
            std::this_thread::sleep_for(5s); // longer than the program waits for a reader
        }
        int status = 0;
        // Without a reader the program must have ended by now, so this only looks: 0 would mean it
        // is still running, the check fails, and the guard kills it. With a slow reader it may
        // wait.
        ASSERT_EQ(::waitpid(pid, &status, readerTakesThem ? 0 : WNOHANG), pid)
            << "still waiting for a reader that takes nothing";
        // Takes what is left after the program has ended. For the reader that took nothing, this
        // is the whole content of the pipe.
        text += drainPipe(readEnd, 0ms, 5s);
        ::close(readEnd);
        const std::string errors = slurp(err);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), readerTakesThem ? 0 : 1) << errors;

        // Whole lines, every round complete up to the last one written, also in the pipe of a
        // reader that took nothing more: each write is of whole lines that the pipe takes whole.
        EXPECT_EQ(text.substr(0, text.rfind('\n') + 1), text);
        const std::vector<std::string> lines = vq::test::lines(text);
        ASSERT_FALSE(lines.empty());
        std::uint64_t round = 0;
        for (const std::string& line : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, read)) << line;
            const bool first = m[2].str() == "1";
            EXPECT_EQ(std::stoull(m[1].str()), first ? round + 1 : round) << line;
            round = std::stoull(m[1].str());
        }
        // The reads counted are the lines written; the rounds are those made, which may be one
        // more than those written when the reader took nothing more.
        const std::regex summary(R"(vq-uhf: (\d+) rounds \(0 failed\), (\d+) reads, )");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(errors, m, summary)) << errors;
        // The central promise: reads in the summary equal lines in the pipe, for both kinds of
        // reader.
        EXPECT_EQ(std::stoull(m[2].str()), lines.size()) << errors;
        const std::uint64_t rounds = std::stoull(m[1].str());
        EXPECT_GE(rounds, round) << errors;
        // If the last line is of round 300, a slow reader must be told 300 rounds. The reader that
        // stopped may be told 301, because a round can be made whose lines never went out.
        EXPECT_LE(rounds, round + (readerTakesThem ? 0 : 1)) << errors;
        // The complaint about standard output must appear in exactly one of the two cases, the one
        // where the reader took nothing more.
        EXPECT_EQ(errors.find("vq-uhf: standard output: ") == std::string::npos, readerTakesThem)
            << errors;
        if (readerTakesThem) {
            // The two searches give the same place only if the line's index is 2, which means the
            // second and last tag of the final round was written too.
            EXPECT_EQ(lines.back().find("\"index\":2,"), lines.back().find("\"index\""))
                << "the round in flight was cut: " << lines.back();
        } else {
            EXPECT_NE(errors.find("vq-uhf: standard output: the reader of standard output"),
                      std::string::npos)
                << errors;
        }
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(err);
}

// A round longer than a pipe takes at once (60 tags) while the reader of the pipe stops taking
// lines: after the signal the program gives up on it, and what is in the pipe ends at a line
// end, every line whole.
TEST_F(CliTest, AReaderThatStopsTakingLinesIsNeverLeftHalfALine) {
    // A simulator of its own, since the fixture's scenario has only two tags. At some 130 bytes a
    // line, 60 tags make nearly 8000 bytes a round, more than the 4096 bytes that Linux writes to
    // a pipe in one indivisible piece.
    vq::test::SimProcess many({"--tags", "60", "--fixed-order"});
    const auto fifo =
        std::filesystem::temp_directory_path() / ("vq-cli-half-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(fifo.string() + ".err");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    const pid_t pid = startCli(
        {"inventory", "--port", std::to_string(many.com()), "--follow", "--format", "jsonl"}, fifo,
        err);
    ASSERT_GT(pid, 0);
    const KillOnExit guard{pid};
    // A lower bound than in the test above: with such large pieces the pipe can come to a
    // standstill well before it holds 60000 bytes.
    ASSERT_TRUE(waitUntilFull(readEnd, 30000)) << slurp(err);
    ::kill(pid, SIGTERM);
    // Nothing is read from the pipe during this wait, so the program has to give up on its reader
    // by itself. The lost output makes the status 1.
    EXPECT_EQ(exitStatusOf(pid), 1) << slurp(err);
    const std::string text = drainPipe(readEnd, 0ms, 5s);
    ::close(readEnd);
    ASSERT_FALSE(text.empty());
    // A write that went out only in part would leave the text ending in the middle of a line.
    EXPECT_EQ(text.back(), '\n') << "ends with: " << text.substr(text.size() - 40);
    for (const std::string& line : vq::test::lines(text)) {
        // Each line must be an object from its first field to its closing brace, so a piece lost
        // between two writes would show as well.
        EXPECT_EQ(line.rfind("{\"time\":", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
    }
    EXPECT_NE(slurp(err).find("vq-uhf: standard output: the reader of standard output"),
              std::string::npos)
        << slurp(err);
    std::filesystem::remove(fifo);
    std::filesystem::remove(err);
}

// `vq-uhf watch | head -2`: the reader of the table goes away. watch ends through its normal
// path, as inventory --follow does: it says why, gives the summary and exits 1 (no SIGPIPE).
TEST_F(CliTest, WatchWhoseReaderGoesAwaySaysSoAndGivesTheSummary) {
    const auto fifo =
        std::filesystem::temp_directory_path() / ("vq-cli-head-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(fifo.string() + ".err");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    // Close-on-exec: the program must not hold a reading end of its own output.
    const pid_t pid = startCli({"watch", "--port", port_, "--interval", "20"}, fifo, err);
    ASSERT_GT(pid, 0);
    const KillOnExit guard{pid};
    // As head -2: two lines of the first table (after 5 s), then the pipe is closed.
    std::string text;
    // The first table comes after 5 seconds; 15 leave room for a slow machine.
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::ranges::count(text, '\n') < 2 && std::chrono::steady_clock::now() < until) {
        // Short slices, so the loop counts the lines again soon after they arrive and closes the
        // pipe while the program is still running.
        text += drainPipe(readEnd, 0ms, 200ms);
    }
    ASSERT_GE(std::ranges::count(text, '\n'), 2) << text << slurp(err);
    ::close(readEnd);
    int status = 0;
    // No signal is sent here: the next table finds the pipe without a reader, and that failed
    // write has to end the program.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string errors = slurp(err);
    // A program that left SIGPIPE at its default would be ended by it, and the message would name
    // that signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    // Matches stderr as a whole: two lines in this order, the reason first and the summary after
    // it.
    EXPECT_TRUE(std::regex_match(
        errors, std::regex("vq-uhf: standard output: Broken pipe\n"
                           R"(vq-uhf: \d+ rounds \(0 failed\), \d+ reads, 2 distinct tags, .*\n)")))
        << errors;
    std::filesystem::remove(fifo);
    std::filesystem::remove(err);
}

// A reader unplugged during --follow: its loss is said once (then only at growing intervals,
// the first after 10 s), and its return is said too; the failed rounds are counted, and the
// signal that ends the run gives status 0.
TEST_F(CliTest, ALostReaderIsSaidOnceAndItsReturnToo) {
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-lost-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(out.string() + ".err");
    const pid_t pid =
        startCli({"inventory", "--port", port_, "--follow", "--interval", "20", "--format", "csv"},
                 out, err);
    ASSERT_GT(pid, 0);
    const KillOnExit guard{pid};
    // Three rounds were read before the reader is taken away, so what follows counts as a loss and
    // not as a failed start.
    ASSERT_TRUE(waitForText(out, "\n3,"));
    const std::string registry = sim_->registryDir();
    const int com = sim_->com();
    sim_->stop(SIGKILL);
    std::this_thread::sleep_for(3s); // some 15 failed rounds, one every 200 ms
    // The same number in the same registry, so the running program can find its reader again.
    vq::test::SimProcess again({"--scenario", scenario_.string(), "--com", std::to_string(com)},
                               registry);
    ASSERT_TRUE(waitForText(err, " failed\n")) << slurp(err); // the line of its return
    ::kill(pid, SIGINT);
    // The signal is the run's ordinary end and no read was lost: status 0 (a service is not
    // marked failed at its stop), the failed rounds in the summary.
    EXPECT_EQ(exitStatusOf(pid), 0);
    const std::string errors = slurp(err);
    const std::vector<std::string> lines = vq::test::lines(errors);
    ASSERT_FALSE(lines.empty());
    std::smatch failed;
    // The summary has to be the last line. Its number of failed rounds is taken out for the check
    // below.
    ASSERT_TRUE(std::regex_search(lines.back(), failed,
                                  std::regex(R"(^vq-uhf: \d+ rounds \((\d+) failed\), )")))
        << errors;
    // Far below the 15 or so expected in three seconds, to allow for a slow machine, yet enough to
    // show that many failures led to a single message.
    EXPECT_GE(std::stoi(failed[1].str()), 5) << errors;
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    // Counts the lines in which the pattern occurs. It works on the copy made above, so the files
    // can already be gone.
    const auto count = [&](const std::regex& pattern) {
        return std::ranges::count_if(
            lines, [&](const std::string& l) { return std::regex_search(l, pattern); });
    };
    EXPECT_EQ(count(std::regex(R"(^vq-uhf: inventory round \d+ failed: result 0x30 .*was lost)")),
              1)
        << errors;
    // The outage lasts about 3 seconds, less than the 10 after which the first reminder would
    // come.
    EXPECT_EQ(count(std::regex("still failing")), 0) << errors;
    EXPECT_EQ(count(std::regex(R"(^vq-uhf: COM\d+ reconnected$)")), 1);
    // The line of the return gives the length of the outage in rounds and in seconds; both depend
    // on timing and are left open.
    EXPECT_EQ(
        count(std::regex(
            R"(^vq-uhf: inventory round \d+ succeeded after \d+ in a row over [0-9.]+ s failed$)")),
        1);
}

// Not on a terminal, watch prints the plain table (every 5 s and once at the end), no escape
// codes, and the summary on stderr.
TEST_F(CliTest, WatchIntoAFilePrintsThePlainTable) {
    const auto out =
        std::filesystem::temp_directory_path() / ("vq-cli-watch-" + std::to_string(::getpid()));
    const auto err = std::filesystem::path(out.string() + ".err");
    // Runs for 700 ms, well under the 5 seconds between tables, so the file holds just the one
    // printed at the end.
    const pid_t pid = startCli({"watch", "--port", port_, "--interval", "20"}, out, err);
    ASSERT_GT(pid, 0);
    ::usleep(700000);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatusOf(pid), 0);
    const std::string text = slurp(out);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    const std::vector<std::string> lines = vq::test::lines(text);
    // A status line, the column heads, two tags and an empty line that closes the table.
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(
            "COM" + port_ +
            R"(  [0-9.]+ reads/s  2 tags  \d+ rounds  0 failed  0 reconnections  times UTC)")))
        << lines[0];
    // The last three bytes are a small triangle in UTF-8, the mark of the column the table is
    // sorted by: last seen at the start.
    EXPECT_EQ(lines[1],
              "EPC                       READS  READS/S  FIRST SEEN  LAST SEEN\xE2\x96\xBC");
    // Either tag may stand in either row, because the order depends on which was seen last.
    const std::regex tagRow("(" + kEpcA + "|" + kEpcB +
                            R"()  +\d+  +[0-9.]+  +\d\d:\d\d:\d\d  +\d\d:\d\d:\d\d)");
    for (int i : {2, 3}) {
        EXPECT_TRUE(std::regex_match(lines[i], tagRow)) << lines[i];
    }
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(slurp(err).rfind("vq-uhf: ", 0), 0u) << slurp(err);
    EXPECT_NE(slurp(err).find(" rounds (0 failed), "), std::string::npos) << slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

// watch --duration ends by itself, as a signal would: the table as it stood at the end, the
// summary, exit status 0.
TEST_F(CliTest, WatchForADurationEndsByItself) {
    // Half a second ends before the first regular table is due, which is why exactly one table is
    // expected.
    const CliRun r = runCli({"watch", "--port", port_, "--interval", "20", "--duration", "0.5"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = vq::test::lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << "one table, the one of the end:\n" << r.out;
    EXPECT_EQ(lines[0].rfind("COM" + port_ + "  ", 0), 0u) << lines[0];
    EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(vq-uhf: \d+ rounds \(0 failed\), .*\n)")))
        << r.err;
}

namespace {

// A pseudo-terminal of 70 x 12 for a program under test: the test holds the master side.
struct TestTerminal {
    TestTerminal() {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // itself.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side can be opened only after it has been granted and unlocked. If a step
        // fails, slave stays -1, which the test checks before it goes on.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            slavePath = ::ptsname(master);
            // The test holds the slave side open too: the terminal then survives the program's
            // end, and its settings can be compared before and after.
            slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
            // Rows come first in this structure: 12 rows of 70 columns.
            const winsize size{12, 70, 0, 0};
            ::ioctl(master, TIOCSWINSZ, &size);
        }
    }
    ~TestTerminal() {
        ::close(slave);
        ::close(master);
    }
    // Reads what the program drew until `text` appears (true) or 5 s pass (false).
    bool readUntil(const std::string& text) {
        // 100 turns of up to 50 ms. The search runs over all the text collected so far, so a
        // sequence split between two reads is still found.
        for (int i = 0; i < 100 && screen.find(text, searchFrom) == std::string::npos; ++i) {
            drain(50);
        }
        const std::size_t at = screen.find(text, searchFrom);
        if (at == std::string::npos) {
            return false;
        }
        // The next search starts behind this match. Calls in a row therefore check an order: what
        // was drawn before an earlier match no longer counts.
        searchFrom = at + text.size();
        return true;
    }
    void drain(int timeoutMs) {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        // Waits only for the first bytes; once some have come, the timeout drops to 0 and the loop
        // takes just what is already there.
        while (::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            screen.append(buffer, static_cast<std::size_t>(n));
            timeoutMs = 0;
        }
    }

    int master = -1;
    int slave = -1;
    std::string slavePath;
    // Raw output with its escape sequences, kept from the start: the checks for colour and for the
    // last sequences look through all of it.
    std::string screen;
    std::size_t searchFrom = 0;
};

pid_t startOnTerminal(std::vector<std::string> args, const std::string& terminal,
                      const std::filesystem::path& errPath, std::vector<std::string> env = {}) {
    // The terminal takes the place of the output path, which stays empty. Errors still go to a
    // file, so the summary can be read apart from the drawing.
    return vq::test::startCli(VQ_CLI_EXECUTABLE, std::move(args), {terminal, {}, errPath},
                              std::move(env));
}

} // namespace

// On a terminal: the table on the alternate screen, redrawn in place, the sort key, the new tags
// in colour unless NO_COLOR says otherwise, and the terminal given back as it was however watch
// ends.
TEST_F(CliTest, WatchOnATerminalDrawsInPlaceAndGivesTheTerminalBack) {
    const auto err =
        std::filesystem::temp_directory_path() / ("vq-cli-watch-tty-" + std::to_string(::getpid()));
    ::unsetenv("NO_COLOR");
    const struct {
        const char* end;
        // Ctrl-C is written to the terminal as byte 3, just as a keyboard would send it.
        char key; // 0: the signal
        int signal;
        int exitStatus;
        bool noColour = false;
    } cases[] = {{"q", 'q', 0, 0},
                 {"Ctrl-C", '\x03', 0, 0},
                 {"SIGTERM", 0, SIGTERM, 0},
                 {"q with NO_COLOR", 'q', 0, 0, true}};
    for (const auto& c : cases) {
        TestTerminal terminal;
        ASSERT_GE(terminal.slave, 0);
        // Taken before the program starts, as the state it has to restore.
        termios before{};
        ASSERT_EQ(::tcgetattr(terminal.slave, &before), 0);
        const pid_t pid = startOnTerminal(
            {"watch", "--port", port_, "--interval", "20"}, terminal.slavePath, err,
            c.noColour ? std::vector<std::string>{"NO_COLOR=1"} : std::vector<std::string>{});
        ASSERT_GT(pid, 0);
        // The sequence that switches to the alternate screen. Waiting for it also makes sure the
        // program has taken over the terminal before a key is sent.
        ASSERT_TRUE(terminal.readUntil("\x1b[?1049h")) << c.end << ": no alternate screen";
        ASSERT_TRUE(terminal.readUntil("LAST SEEN\xE2\x96\xBC")) << terminal.screen;
        // Sorted by reads after "s".
        ASSERT_EQ(::write(terminal.master, "s", 1), 1);
        // The triangle has moved to the reads column. The mark follows READS directly, so the
        // READS/S heading cannot match.
        ASSERT_TRUE(terminal.readUntil("READS\xE2\x96\xBC")) << terminal.screen;
        // The cursor goes home at the start of a drawing. Finding it and then an EPC shows that a
        // further table was drawn over the last one.
        ASSERT_TRUE(terminal.readUntil("\x1b[H")) << terminal.screen;
        ASSERT_TRUE(terminal.readUntil(kEpcA)) << terminal.screen;
        // Both tags were first seen a moment ago: new, green.
        EXPECT_EQ(terminal.screen.find("\x1b[32m") != std::string::npos, !c.noColour) << c.end;

        if (c.key != 0) {
            ASSERT_EQ(::write(terminal.master, &c.key, 1), 1);
        } else {
            ::kill(pid, c.signal);
        }
        int status = 0;
        // The output is taken while waiting: a terminal that nobody reads fills up, and the
        // program could then block in its last drawing and not end. The loop stops as soon as the
        // process is collected, or after 500 turns of 10 ms.
        for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
            terminal.drain(10);
        }
        // Picks up what the program drew between the last turn and its end.
        terminal.drain(0);
        ASSERT_TRUE(WIFEXITED(status)) << c.end;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << c.end;
        // The last thing drawn leaves the alternate screen and shows the cursor again.
        const std::string& screen = terminal.screen;
        EXPECT_GT(screen.rfind("\x1b[?25h\x1b[?1049l"), screen.rfind("\x1b[H")) << c.end;
        termios after{};
        ASSERT_EQ(::tcgetattr(terminal.slave, &after), 0);
        // These flags include echo and line-by-line input. If they stayed changed, the user's
        // shell would no longer show what is typed.
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.end;
        EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]) << c.end;
        EXPECT_NE(slurp(err).find(" rounds (0 failed), "), std::string::npos) << slurp(err);
    }
    std::filesystem::remove(err);
}
