// vq-uhf as a station without a screen uses it: the reader's settings written and read back,
// ports named by their device, JSON from the verbs, short usage errors, the version.
#include "cli_process.h"
#include "sim_process.h"

#include "base/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace {

using vq::test::CliRun;
using vq::test::slurp;
namespace fs = std::filesystem;

CliRun runCli(std::vector<std::string> args) {
    return vq::test::runCli(VQ_CLI_EXECUTABLE, std::move(args));
}

const std::string kEpcA = "300833B2DDD9014000000001"; // access password 12345678
const std::string kId1 = "E0040100A1B2C3D4";

// A reader at address 0C on the US band, channels 4-40, power 17, scan time 5, with two Gen2
// tags and one 6B tag.
class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vq-station-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "scenario.json") << R"({
          "reader": {"address": 12, "version": [4, 2], "band": 2, "min_channel": 4,
                     "max_channel": 40, "power": 17, "scan_time": 5},
          "gen2": [{"epc": "300833B2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5",
                    "access_password": "12345678"},
                   {"epc": "E28011606000020A3B4C5D6E", "tid": "E2801160200012345678ABCD"}],
          "iso6b": [{"id": "E0040100A1B2C3D4"}]})";
        sim_ = std::make_unique<vq::test::SimProcess>(std::vector<std::string>{
            "--scenario", (folder_ / "scenario.json").string(), "--fixed-order"});
        port_ = std::to_string(sim_->com());
    }
    void TearDown() override {
        sim_.reset();
        fs::remove_all(folder_);
    }
    std::string infoJson(const std::string& baud = "57600") {
        const CliRun r = runCli({"info", "--json", "--port", port_, "--baud", baud});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return r.out;
    }
    // {"port":61,"device":"/dev/pts/3",...}: the object of info --json for this simulator.
    std::string settings(const std::string& rest) const {
        return R"({"port":)" + port_ + R"(,"device":")" + sim_->ptyPath() +
               R"(","by_id":[],"by_path":[],)" + rest + "}\n";
    }

    fs::path folder_;
    std::unique_ptr<vq::test::SimProcess> sim_;
    std::string port_;
};

} // namespace

TEST_F(StationTest, InfoJsonHasTheAgreedKeysInOrder) {
    EXPECT_EQ(infoJson(), settings(R"("address":12,"version":"04.02","type":8,"protocols":3,)"
                                   R"("band":2,"band_name":"US","min_channel":4,"max_channel":40,)"
                                   R"("min_mhz":904.75,"max_mhz":922.75,"power":17,"scan_time":5,)"
                                   R"("baud":57600)"));
}

// The writes go out in the order of "Set Parameter" whatever order the options came in, each is
// reported, the later ones reach the reader at its new address, and what is read back is what
// info then shows. A new rate is followed at once; later commands need --baud.
TEST_F(StationTest, ConfigWritesInTheWindowsOrderAndReadsBack) {
    const CliRun alone = runCli({"config", "--port", port_});
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_EQ(alone.out, runCli({"info", "--port", port_}).out)
        << "config alone shows what info does";

    const std::string trace = (folder_ / "trace.log").string();
    const CliRun r =
        runCli({"config", "--port", port_, "--scan-time", "10", "--band", "eu", "--channels", "2-9",
                "--new-address", "05", "--power", "12", "--trace", trace});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = vq::test::lines(r.out);
    ASSERT_GE(lines.size(), 5u) << r.out;
    EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"address 05: done", "power 12 dBm: done",
                                        "band EU, channels 2-9 (865.5 MHz to 866.9 MHz): done",
                                        "scan time 10 x 100 ms: done"}));
    EXPECT_NE(r.out.find("Address:     05\n"), std::string::npos) << r.out;
    // The frames sent: each write after the one before it, all but the first to address 05.
    const std::string sent = slurp(trace);
    std::size_t at = 0;
    for (const char* command :
         {"SetAddress", "SetPower", "SetFrequency", "SetScanTime", "GetInfo"}) {
        const std::size_t next = sent.find(command, at);
        ASSERT_NE(next, std::string::npos) << command << " after the one before in:\n" << sent;
        at = next;
    }
    EXPECT_EQ(infoJson(), settings(R"("address":5,"version":"04.02","type":8,"protocols":3,)"
                                   R"("band":4,"band_name":"EU","min_channel":2,"max_channel":9,)"
                                   R"("min_mhz":865.5,"max_mhz":866.9,"power":12,"scan_time":10,)"
                                   R"("baud":57600)"));

    const CliRun baud = runCli({"config", "--port", port_, "--new-baud", "115200"});
    EXPECT_EQ(baud.exitStatus, 0) << baud.err;
    EXPECT_EQ(baud.out.rfind("baud rate 115200 bit/s: done\n", 0), 0u) << baud.out;
    EXPECT_NE(baud.err.find("give later commands --baud 115200"), std::string::npos) << baud.err;
    EXPECT_EQ(runCli({"info", "--port", port_}).exitStatus, 1) << "57600 finds nobody now";
    EXPECT_NE(infoJson("115200").find(R"("baud":115200})"), std::string::npos);

    // "Default Parameter": everything back as a reader ships, as JSON.
    const CliRun defaults =
        runCli({"config", "--defaults", "--json", "--port", port_, "--baud", "115200"});
    EXPECT_EQ(defaults.exitStatus, 0) << defaults.err;
    const std::string shipped =
        settings(R"("address":0,"version":"04.02","type":8,"protocols":3,"band":0,)"
                 R"("band_name":"User","min_channel":0,"max_channel":62,"min_mhz":902.6,)"
                 R"("max_mhz":927.4,"power":13,"scan_time":30,"baud":57600)");
    EXPECT_EQ(defaults.out, R"({"writes":[{"setting":"address","value":0,"result":"0x00"},)"
                            R"({"setting":"power","value":13,"result":"0x00"},)"
                            R"({"setting":"band","value":0,"min_channel":0,"max_channel":62,)"
                            R"("result":"0x00"},{"setting":"baud","value":57600,)"
                            R"("result":"0x00"},{"setting":"scan_time","value":30,)"
                            R"("result":"0x00"}],"settings":)" +
                                shipped.substr(0, shipped.size() - 1) + "}\n");
    EXPECT_EQ(infoJson(), shipped);
}

// A write whose answer is lost on the line (the simulator's --fault-on; the reader has done
// the write) is a failed write: exit status 1, however the other writes went. An address or
// rate write whose answer is lost leaves the reader at the old or the new value: both are said,
// the reader is looked for at both before the next write, the later writes go where it
// answers, and the read-back and the JSON say where that is.
TEST_F(StationTest, ConfigUnderALostAnswerSaysWhereTheReaderIs) {
    struct Case {
        const char* fault;
        std::vector<std::string> options;
        int exitStatus;
        std::vector<std::string> inOutput;
        const char* err;
        std::string infoBaud;
        std::string infoHas;
    };
    const Case cases[] = {
        {"12:drop",
         {"--power", "20", "--scan-time", "20", "--json"},
         1,
         {R"({"writes":[{"setting":"power","value":20,"result":"0x30","text":"Communication error")",
          R"({"setting":"scan_time","value":20,"result":"0x00"}],"settings":{)",
          R"("power":20,"scan_time":20,"baud":57600})"},
         "vq-uhf: 1 of 2 writes failed\n",
         "57600",
         R"("address":12,)"},
        {"11:drop",
         {"--new-address", "05", "--power", "20", "--json"},
         0,
         {R"({"writes":[{"setting":"address","value":5,"result":"0x30","text":"Communication error")",
          R"("possible":[12,5],"found":5},{"setting":"power","value":20,"result":"0x00"}])",
          R"("settings":{"port":)", R"(,"address":5,)"},
         "",
         "57600",
         R"("address":5,)"},
        {"11:drop",
         {"--new-address", "05", "--power", "20"},
         0,
         {"; the reader may be at address 0C or 05, and answers at 05\npower 20 dBm: done\n",
          "Address:     05\n"},
         "",
         "57600",
         R"("power":20,)"},
        {"14:drop",
         {"--new-baud", "115200", "--scan-time", "20", "--json"},
         0,
         {R"({"setting":"baud","value":115200,"result":"0x30","text":"Communication error")",
          R"("possible":[57600,115200],"found":115200},)",
          R"({"setting":"scan_time","value":20,"result":"0x00"}])",
          R"("scan_time":20,"baud":115200})"},
         "vq-uhf: note: the reader now talks at 115200 bit/s: give later commands --baud 115200\n",
         "115200",
         R"("scan_time":20,)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + c.options.front() +
                     (c.options.back() == "--json" ? " --json" : ""));
        sim_.reset();
        sim_ = std::make_unique<vq::test::SimProcess>(
            std::vector<std::string>{"--scenario", (folder_ / "scenario.json").string(),
                                     "--fixed-order", "--fault-on", c.fault});
        port_ = std::to_string(sim_->com());
        std::vector<std::string> args{"config", "--port", port_};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        for (const std::string& part : c.inOutput) {
            EXPECT_NE(r.out.find(part), std::string::npos) << part << "\nin:\n" << r.out;
        }
        EXPECT_EQ(r.err, c.err);
        // What the reader has, asked afresh.
        const std::string info = infoJson(c.infoBaud);
        EXPECT_NE(info.find(c.infoHas), std::string::npos) << info;
    }
}

// Every value outside what "Set Parameter" offers is refused by the command line, before the
// port opens (exit status 2), naming the option and its range; the reader keeps its settings.
TEST_F(StationTest, ConfigRefusesValuesOutsideTheRangesBeforeAnythingIsSent) {
    const std::string before = infoJson();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--power", "31"}, "--power takes 0 to 30 dBm, not '31'"},
        {{"--band", "mars"},
         "--band takes User, Chinese 2, US, Korean or EU (any case) or a code 0 to 4, not 'mars'"},
        {{"--channels", "2-9"}, "--channels goes with --band: they are channels of that band"},
        {{"--band", "eu", "--channels", "2-15"},
         "--channels: channel 15 outside 0..14 of the EU band"},
        {{"--band", "us", "--channels", "9-2"},
         "--channels: lowest channel 9 above highest channel 2"},
        {{"--band", "us", "--channels", "9"}, "--channels takes MIN-MAX"},
        {{"--scan-time", "2"}, "--scan-time takes 3 to 255 (x 100 ms), not '2'"},
        {{"--new-address", "FF"}, "--new-address takes two hex digits 00 to FE"},
        {{"--new-baud", "4800"},
         "--new-baud takes 9600, 19200, 38400, 57600 or 115200, not '4800'"},
        {{"--defaults", "--power", "5"},
         "--defaults writes every setting: give it without --power"},
    };
    for (const auto& [options, err] : cases) {
        std::vector<std::string> args = {"config", "--port", port_};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << err;
        EXPECT_EQ(r.out, "") << err;
        EXPECT_EQ(r.err.rfind("vq-uhf: " + err, 0), 0u) << r.err;
    }
    EXPECT_EQ(infoJson(), before);
}

// --port takes the device itself and any link to it, resolved to the number the simulator has.
TEST_F(StationTest, PortsByDevicePathAndByALinkToIt) {
    const std::string link = (folder_ / "reader").string();
    fs::create_symlink(sim_->ptyPath(), link);
    for (const std::string& path : {sim_->ptyPath(), link}) {
        const CliRun info = runCli({"info", "--port", path});
        EXPECT_EQ(info.exitStatus, 0) << info.err;
        EXPECT_NE(info.out.find("Port:        COM" + port_ + " (" + path + ")\n"),
                  std::string::npos)
            << info.out;
        const CliRun read = runCli({"read", "--port", path, "--epc", kEpcA, "--bank", "tid",
                                    "--addr", "0", "--words", "2"});
        EXPECT_EQ(read.out, "E280 1105\n") << read.err;
    }
    const CliRun missing = runCli({"info", "--port", "/dev/ttyUSB-gone"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("'/dev/ttyUSB-gone' does not exist"), std::string::npos)
        << missing.err;
    const CliRun word = runCli({"info", "--port", "ttyUSB0"});
    EXPECT_EQ(word.exitStatus, 2);
    EXPECT_NE(word.err.find("--port takes a COM number 1 to 99, 'auto' or a device path"),
              std::string::npos)
        << word.err;
}

// With --json each verb prints one JSON object (docs/json.md) and nothing else.
TEST_F(StationTest, VerbsAnswerInJson) {
    const std::string pwd = "12345678";
    const std::pair<std::vector<std::string>, std::string> steps[] = {
        {{"write", "--epc", kEpcA, "--bank", "user", "--addr", "2", "--data", "1234ABCD",
          "--password", pwd},
         R"({"bank":"user","address":2,"words":2})"},
        {{"read", "--epc", kEpcA, "--bank", "user", "--addr", "2", "--words", "2"},
         R"({"bank":"user","address":2,"words":2,"data":"1234ABCD"})"},
        {{"erase", "--epc", kEpcA, "--bank", "user", "--addr", "2", "--words", "1", "--password",
          pwd},
         R"({"bank":"user","address":2,"words":1})"},
        {{"lock", "--epc", kEpcA, "--area", "user", "--level", "secured", "--password", pwd},
         R"({"area":"user","level":"secured"})"},
        {{"protect-status"}, R"({"protected":false})"},
        {{"eas", "check"}, R"({"eas":false})"},
        {{"eas", "set", "--epc", kEpcA, "--password", pwd}, R"({"eas":true})"},
        {{"eas", "check"}, R"({"eas":true})"},
        {{"6b", "inventory"}, R"({"ids":[")" + kId1 + R"("],"complete":true})"},
        {{"6b", "inventory", "--condition", "equal", "--addr", "0", "--data", "FF"},
         R"({"ids":[],"complete":true})"},
        {{"6b", "write", "--id", kId1, "--addr", "16", "--data", "0102"},
         R"({"id":")" + kId1 + R"(","address":16,"bytes":2,"complete":true})"},
        {{"6b", "read", "--id", kId1, "--addr", "16", "--count", "2"},
         R"({"id":")" + kId1 + R"(","address":16,"data":"0102"})"},
        {{"6b", "lock-status", "--id", kId1, "--addr", "16"},
         R"({"id":")" + kId1 + R"(","address":16,"locked":false})"},
        {{"6b", "lock", "--id", kId1, "--addr", "16", "--yes"},
         R"({"id":")" + kId1 + R"(","address":16,"locked":true})"},
        {{"6b", "lock-status", "--id", kId1, "--addr", "16"},
         R"({"id":")" + kId1 + R"(","address":16,"locked":true})"},
    };
    for (const auto& [verb, json] : steps) {
        std::vector<std::string> args = verb;
        args.insert(args.end(), {"--json", "--port", port_});
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 0) << verb[0] << ": " << r.err;
        EXPECT_EQ(r.out, json + "\n") << verb[0];
        EXPECT_EQ(r.err, "") << verb[0];
    }
    const CliRun ports = runCli({"ports", "--json"});
    EXPECT_EQ(ports.exitStatus, 0);
    const std::regex entry(R"(\{"port":)" + port_ + R"(,"device":")" + sim_->ptyPath() +
                           R"(","kind":"registered","by_id":\[\],"by_path":\[\],"probed":true,)"
                           R"("address":12,"version":"04.02"\})");
    EXPECT_TRUE(std::regex_search(ports.out, entry)) << ports.out;
    EXPECT_EQ(ports.out.front(), '[');
    EXPECT_EQ(vq::test::lines(ports.out).size(), 1u);
}

// One vocabulary over every JSON output: each name a verb prints is documented, a port is a
// "port" with its "device", a driver result is "0x30" with "text" and a "detail" only when there
// is one, and the names this version replaced (alarm, error as a result, old_epc) are gone; the
// older names that stay for scripts ("com", a failed round's "error") come only after the new.
TEST_F(StationTest, EveryJsonOutputSpeaksOneVocabulary) {
    const std::string docs = slurp(fs::path(VQ_DOCS_DIR) / "json.md") +
                             slurp(fs::path(VQ_DOCS_DIR) / "reads.md") +
                             slurp(fs::path(VQ_DOCS_DIR) / "commissioning.md");
    const std::string pwd = "12345678";
    const std::vector<std::vector<std::string>> verbs = {
        {"ports", "--json"},
        {"ports", "--json", "--baud", "9600"}, // a probe that finds no reader: a result
        {"info", "--json", "--port", port_},
        {"read", "--tid", "--json", "--port", port_},
        {"decode", "--json", kEpcA},
        {"config", "--json", "--power", "20", "--port", port_},
        {"read", "--json", "--epc", kEpcA, "--bank", "tid", "--addr", "0", "--words", "2", "--port",
         port_},
        {"write", "--json", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--data", "0001",
         "--password", pwd, "--port", port_},
        {"erase", "--json", "--epc", kEpcA, "--bank", "user", "--addr", "0", "--words", "1",
         "--password", pwd, "--port", port_},
        {"lock", "--json", "--epc", kEpcA, "--area", "user", "--level", "secured", "--password",
         pwd, "--port", port_},
        {"lock-block", "--json", "--epc", kEpcA, "--addr", "4", "--password", pwd, "--yes",
         "--port", port_},
        {"eas", "set", "--json", "--epc", kEpcA, "--password", pwd, "--port", port_},
        {"eas", "check", "--json", "--port", port_},
        {"eas", "clear", "--json", "--epc", kEpcA, "--password", pwd, "--port", port_},
        {"protect-status", "--json", "--port", port_},
        {"protect", "--json", "--epc", kEpcA, "--password", pwd, "--port", port_},
        // Tag A is read-protected meanwhile: tag B is alone in the field.
        {"commission", "--format", "jsonl", "--tag-uri",
         "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}", "--serial-start", "1", "--count", "1",
         "--journal", (folder_ / "journal.jsonl").string(), "--ledger",
         (folder_ / "ledger.jsonl").string(), "--port", port_},
        {"unprotect", "--json", "--password", pwd, "--port", port_},
        {"6b", "inventory", "--json", "--port", port_},
        {"6b", "write", "--json", "--id", kId1, "--addr", "16", "--data", "01", "--port", port_},
        {"6b", "read", "--json", "--id", kId1, "--addr", "16", "--count", "1", "--port", port_},
        {"6b", "lock-status", "--json", "--id", kId1, "--addr", "16", "--port", port_},
        {"6b", "lock", "--json", "--id", kId1, "--addr", "16", "--yes", "--port", port_},
        {"inventory", "--format", "jsonl", "--decode", "--port", port_},
        {"write-epc", "--json", "--new-epc", "3333", "--any", "--port", port_},
    };
    const std::regex key(R"re("([a-z_]+)":)re");
    const std::regex result(R"re("result":"0x[0-9A-F]{2}"(,"text":"[^"]+")?)re");
    for (const auto& args : verbs) {
        const CliRun r = runCli(args);
        const std::string name = args[0] + " " + args[1];
        EXPECT_EQ(r.exitStatus, 0) << name << "\n" << r.err;
        ASSERT_FALSE(r.out.empty()) << name;
        for (const std::string& line : vq::test::lines(r.out)) {
            std::vector<std::string> keys;
            for (auto k = std::sregex_iterator(line.begin(), line.end(), key);
                 k != std::sregex_iterator(); ++k) {
                keys.push_back((*k)[1].str());
            }
            const auto at = [&](const std::string& k) {
                return std::ranges::find(keys, k) - keys.begin();
            };
            for (const std::string& k : keys) {
                // In a table of fields, or in the documented object of a verb.
                EXPECT_TRUE(docs.find("`" + k + "`") != std::string::npos ||
                            docs.find("\"" + k + "\":") != std::string::npos)
                    << name << ": \"" << k << "\" is not documented";
                EXPECT_TRUE(k != "alarm" && k != "old_epc") << name << ": " << line;
            }
            EXPECT_EQ(line.find(R"("detail":"")"), std::string::npos) << name << ": " << line;
            if (at("port") < std::ssize(keys)) {
                EXPECT_EQ(at("device"), at("port") + 1) << name << ": " << line;
                EXPECT_EQ(
                    line.find(R"("port":)" + port_ + R"(,"device":")" + sim_->ptyPath() + "\""),
                    args[0] == "ports" ? line.find(R"("port":)" + port_ + ",")
                                       : line.find(R"("port":)"))
                    << name << ": " << line;
            }
            if (at("com") < std::ssize(keys)) {
                EXPECT_LT(at("port"), at("com")) << name << ": " << line;
            }
            if (at("error") < std::ssize(keys)) {
                EXPECT_LT(at("result"), at("error")) << name << ": " << line;
            }
            if (at("result") < std::ssize(keys) && args[0] != "commission") {
                EXPECT_TRUE(std::regex_search(line, result)) << name << ": " << line;
            }
        }
    }
}

// A usage error is what is wrong and where to read more: at most three lines, exit status 2;
// a value from the command line cannot break the line.
TEST(UsageErrors, SayWhatIsWrongAndWhichHelpToRead) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "vq-uhf: no command given\nsee 'vq-uhf --help'\n"},
        {{"frobnicate"}, "vq-uhf: unexpected argument 'frobnicate'\nsee 'vq-uhf --help'\n"},
        {{"info", "--bogus"}, "vq-uhf: unknown option --bogus\nsee 'vq-uhf info --help'\n"},
        {{"eas"}, "vq-uhf: eas needs set, clear or check\nsee 'vq-uhf eas --help'\n"},
        {{"6b", "read", "--id", "12", "--addr", "0", "--count", "1"},
         "vq-uhf: --id takes 16 hex digits, not '12'\nsee 'vq-uhf 6b read --help'\n"},
        {{"read", "--epc", "00", "--bank", "t\nid\x1b[2J", "--addr", "0", "--words", "1"},
         "vq-uhf: --bank takes tid, epc, user or reserved, not 't\\nid\\e[2J'\n"
         "see 'vq-uhf read --help'\n"},
    };
    for (const auto& [args, err] : cases) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << err;
        EXPECT_EQ(r.out, "") << err;
        EXPECT_EQ(r.err, err);
        EXPECT_LE(vq::test::lines(r.err).size(), 3u);
    }
}

TEST(Version, IsTheProjectsAndEndsWell) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"info", "--version"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, std::string("vq-uhf ") + vq::kVersion + "\n");
        EXPECT_EQ(r.err, "");
    }
}

// --follow --duration ends by itself, with the summary a signal would give.
TEST_F(StationTest, FollowForADurationEndsByItself) {
    const CliRun r = runCli({"inventory", "--port", port_, "--follow", "--duration", "0.5",
                             "--interval", "20", "--format", "jsonl"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(R"("round":1,"index":1,"epc":")" + kEpcA), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(
        r.err, std::regex(R"(^vq-uhf: \d+ rounds \(0 failed\), \d+ reads, 2 distinct tags, )")))
        << r.err;
}
