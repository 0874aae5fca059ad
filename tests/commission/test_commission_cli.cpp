// vq-uhf encode and vq-uhf commission end to end, against the simulator's conveyor and its dump
// of every tag afterwards.
#include "commission_checks.h"

#include "cli_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vq::test::CliRun;
using vq::test::slurp;

namespace {

// The number of each tag takes the place of {serial}: with 1000 the URI ends in .812345.1000. The
// expected URIs further down spell out the same prefix by hand, so a change here has to be made
// there too.
constexpr const char* kTemplate = "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}";

// The call has to be qualified: the bare name would find this one-argument function, not the one
// that takes the program.
CliRun runCli(std::vector<std::string> args) {
    return vq::test::runCli(VQ_CLI_EXECUTABLE, std::move(args));
}

// The search moves on by one character, not by the length of the match, so overlapping matches
// count: "aa" is found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Each test has a directory of its own for password file, journal, dump and ledger, so that no
// file and no claimed serial passes from one test to the next.
class CommissionCli : public ::testing::Test {
protected:
    // The tests give out the same serials of the same item again and again. With one ledger for
    // all of them, a range given in one test would be refused as an overlap in another, so the
    // ledger's place is set before a command runs.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vq-commission-XXXXXX").string();
        // mkdtemp writes the final name over the X's, which is why it gets the buffer of a
        // writable string and not a constant.
        dir_ = ::mkdtemp(pattern.data());
        // The unnamed stream is closed at the end of the statement, so the whole line is on disk
        // before a command reads it. The same holds for the other files written this way.
        std::ofstream(dir_ / "password") << "1234ABCD\n";
        // The runs' own ledger: never the user's.
        ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    }
    // Runs after a failed ASSERT too, as that only leaves the test body. Simulators are locals of
    // the body and are gone by then.
    void TearDown() override { fs::remove_all(dir_); }

    // Arguments of a run on the simulator's port that starts at serial 1000, so a count of 3 means
    // 1000 to 1002. What a test adds in more goes last.
    std::vector<std::string> commission(const vq::test::SimProcess& sim, const std::string& count,
                                        std::vector<std::string> more = {}) {
        std::vector<std::string> args{"commission", "--port",  std::to_string(sim.com()),
                                      "--tag-uri",  kTemplate, "--serial-start",
                                      "1000",       "--count", count,
                                      "--journal",  journal()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Only the path: nothing is created here, so a test can tell from the file's existence whether
    // a run began its journal.
    std::string journal() const { return (dir_ / "journal.jsonl").string(); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Wraps the tag objects, separated by commas if there are several, into the file the simulator
    // takes with --scenario. A second call in one test overwrites the first file.
    std::string scenario(const std::string& gen2) const {
        std::string file = path("scenario.json");
        std::ofstream(file) << R"({"gen2": [)" << gen2 << "]}";
        return file;
    }

    fs::path dir_;
};

TEST_F(CommissionCli, EncodePrintsEpcsThatDecodeGivesBack) {
    // The first URI carries its filter, 3. The second is a pure identity without one and takes it
    // from --filter, so both have to give the same EPC. The third has the serial "Mw<>/" with its
    // last three characters escaped; its 198 bits are filled up with zeros to 208, which is 52 hex
    // digits.
    const CliRun r = runCli({"encode", "urn:epc:tag:sgtin-96:3.0614141.812345.6789", "--filter",
                             "3", "urn:epc:id:sgtin:0614141.812345.6789",
                             "urn:epc:tag:sgtin-198:3.0614141.812345.Mw%3C%3E%2F"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "3074257BF7194E4000001A85\n"
                     "3074257BF7194E4000001A85\n"
                     "3674257BF7194E66F778F9780000000000000000000000000000\n");
    // The way back has to restore the escapes as well, not the bare characters.
    const CliRun back =
        runCli({"decode", "--tag-uri", "3674257BF7194E66F778F9780000000000000000000000000000"});
    EXPECT_EQ(back.out, "urn:epc:tag:sgtin-198:3.0614141.812345.Mw%3C%3E%2F\n");

    // Filter 64 is stopped by the option itself, while 9 gets past that and fails on the range of
    // the SGTIN filter, hence two different messages. The second row puts a good URI before a bad
    // one.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"encode", "urn:epc:tag:sgtin-96:8.0614141.812345.6789"}, "filter: 8 is more than"},
        {{"encode", "urn:epc:tag:sgtin-96:3.0614141.812345.6789", "urn:epc:tag:sgtin-96:3.061.1.1"},
         "companyPrefix: '061' is no company prefix"},
        {{"encode", "--filter", "64", "urn:epc:id:sgtin:0614141.812345.6789"}, "--filter takes"},
        {{"encode", "--filter", "9", "urn:epc:id:sgtin:0614141.812345.6789"},
         "filter: 9 is outside 0 to 7"},
        {{"encode", "urn:epc:raw:96.x3074257BF7194E4000001A85"}, "scheme: "},
        {{"encode"}, "encode needs a URI"},
    };
    for (const auto& [args, why] : refused) {
        const CliRun bad = runCli(args);
        EXPECT_EQ(bad.exitStatus, 2) << why;
        // Nothing may be printed even for the good URI that comes first, so a script never takes a
        // partial list for the answer.
        EXPECT_EQ(bad.out, "") << why;
        EXPECT_NE(bad.err.find(why), std::string::npos) << bad.err;
    }
}

// Three tags through the field: each written, read back, locked with the password of the file,
// one JSON line each; the journal has every step; the dump shows the tags so.
TEST_F(CommissionCli, CommissionsLocksAndJournalsEveryTag) {
    const std::string dump = path("dump.jsonl");
    // Declared outside the block because the lines are compared with the dump after the simulator
    // is gone. The ASSERT on the exit status leaves the test before an empty value could be read.
    std::optional<std::string> output;
    {
        vq::test::SimProcess sim(
            {"--conveyor", "3", "--dwell", "700", "--gap", "100", "--seed", "4", "--dump", dump});
        const CliRun r = runCli(commission(sim, "3",
                                           {"--lock", "--access-password-file", path("password"),
                                            "--format", "jsonl", "--wait", "5"}));
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        output = r.out;
        EXPECT_NE(r.err.find("commissioned 3 of 3 serials (1000 to 1002), 3 in this run"),
                  std::string::npos)
            << r.err;
        // Neither the messages nor, further down, the journal may show the access password.
        EXPECT_EQ(r.err.find("1234ABCD"), std::string::npos);
        // The dump shows the tags as they are at the end, so the simulator is stopped before the
        // file is read.
        sim.stop();
    }
    const auto tags = vq::test::readDump(dump);
    ASSERT_EQ(tags.size(), 3u);
    const auto lines = vq::test::lines(*output);
    ASSERT_EQ(lines.size(), 3u) << *output;
    // Output line, dumped tag and serial are matched by position: index 0 is serial 1000, index 2
    // is 1002. This relies on the dump listing the tags in the order in which they went through
    // the field.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string serial = std::to_string(1000 + i);
        const auto& tag = tags[i];
        EXPECT_EQ(tag.epc, vq::test::epcOfSerial(kTemplate, 1000 + i));
        EXPECT_EQ(tag.accessPassword, "1234ABCD");
        // Compared as text, so the order of the fields counts too. Plain --lock leaves the TID and
        // user banks open; --lock-user has its own test.
        EXPECT_EQ(
            tag.locks,
            R"({"kill":"locked","access":"locked","epc":"locked","tid":"unlocked","user":"unlocked"})");
        // A fragment of the line, built in the order in which the members are printed. It stops
        // right after "ms": because the duration differs from run to run, and TID and EPC come
        // from the dump, so the output is held against the tag itself.
        std::string expected = R"("serial":)" + serial;
        expected += R"(,"epc":")" + tag.epc;
        expected += R"(","tid":")" + tag.tid;
        expected += R"(","uri":"urn:epc:tag:sgtin-96:1.0614141.812345.)" + serial;
        expected += R"(","locked":true,"ms":)";
        EXPECT_NE(lines[i].find(expected), std::string::npos) << lines[i];
    }
    const std::string journal = slurp(this->journal());
    EXPECT_EQ(journal.find("1234ABCD"), std::string::npos) << "the password never goes in";
    const auto events = vq::test::readJournal(this->journal());
    // Joined into one string so that a single comparison covers number and order: one run line and
    // four steps for each of three tags, 13 in all. A tag is done before the next one is begun.
    // The loop leaves a space after the last step.
    std::string steps;
    for (const auto& e : events) {
        steps += std::string(vq::commission::stepName(e.step)) + " ";
    }
    EXPECT_EQ(steps, "run writing written verified done writing written verified done writing "
                     "written verified done ");
}

TEST_F(CommissionCli, SeveralTagsInTheFieldAreSaidOnceAndNothingIsWritten) {
    const std::string dump = path("dump.jsonl");
    // Both tags stay in the field together, so the run never finds one alone and ends when --wait
    // is over.
    vq::test::SimProcess sim({"--tags", "2", "--seed", "3", "--dump", dump});
    const CliRun r = runCli(commission(sim, "5", {"--wait", "0.6"}));
    // Status 1 is a run that began and fell short of its count; a refused command line gives 2.
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    // The field is looked at again and again during the wait, but the message must not be repeated
    // each time.
    EXPECT_EQ(occurrences(r.err, "2 tags in the field: waiting for one alone, writing nothing"), 1u)
        << r.err;
    EXPECT_NE(r.err.find("no tag came within --wait"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The run line is written before a tag is chosen, so it is there even when nothing was
    // commissioned. Any further event would mean that a write had been started.
    const auto events = vq::test::readJournal(journal());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].step, vq::commission::Step::Run);
    sim.stop();
    // An EPC from the template starts with the SGTIN-96 header 30, so another start shows that the
    // tag was not written. The seed has to give random EPCs that do not start with 30 themselves.
    for (const auto& tag : vq::test::readDump(dump)) {
        EXPECT_EQ(tag.epc.substr(0, 2), "30") << "a random tag keeps its EPC";
    }
}

// --lock-user and --permalock: every locked field of the dump is locked for good, the user
// bank with them; the run line names both, and a resume without them is refused before a tag
// is touched.
TEST_F(CommissionCli, PermalocksTheFieldsAndTheUserBankWhenAsked) {
    const std::string dump = path("dump.jsonl");
    // --permalock is accepted only together with --yes, and --lock-user only with --lock. C0DE is
    // one 16-bit word, the smallest piece --user-data takes.
    const std::vector<std::string> locks = {"--lock",         "--access-password-file",
                                            path("password"), "--lock-user",
                                            "--permalock",    "--yes",
                                            "--user-data",    "C0DE",
                                            "--wait",         "5"};
    {
        vq::test::SimProcess sim(
            {"--conveyor", "2", "--dwell", "700", "--gap", "100", "--seed", "4", "--dump", dump});
        const CliRun r = runCli(commission(sim, "2", locks));
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.err.find("commissioned 2 of 2 serials"), std::string::npos) << r.err;
        // Each row takes up the finished journal with one choice missing: the first drops
        // --permalock, and --yes with it as that may not stand alone, the second drops
        // --lock-user. Password and user data stay the same, so that the missing option is the
        // only difference to report.
        for (const auto& [other, why] :
             std::vector<std::pair<std::vector<std::string>, const char*>>{
                 {{"--lock", "--access-password-file", path("password"), "--lock-user",
                   "--user-data", "C0DE"},
                  "it was begun with --permalock"},
                 {{"--lock", "--access-password-file", path("password"), "--permalock", "--yes",
                   "--user-data", "C0DE"},
                  "it was begun with --lock-user"}}) {
            // Read anew for each row, so a line added by a refused resume shows up even though the
            // run before it had completed.
            const std::string before = slurp(journal());
            const CliRun again = runCli(commission(sim, "2", other));
            EXPECT_EQ(again.exitStatus, 2) << again.err;
            EXPECT_NE(again.err.find(why), std::string::npos) << again.err;
            EXPECT_EQ(slurp(journal()), before);
        }
        sim.stop();
    }
    const auto tags = vq::test::readDump(dump);
    ASSERT_EQ(tags.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(tags[i].epc, vq::test::epcOfSerial(kTemplate, 1000 + i));
        // The TID bank stays unlocked even here: --permalock changes how the chosen fields are
        // locked, not which ones are chosen.
        EXPECT_EQ(tags[i].locks,
                  R"({"kill":"permalocked","access":"permalocked","epc":"permalocked",)"
                  R"("tid":"unlocked","user":"permalocked"})");
    }
    const auto events = vq::test::readJournal(journal());
    // Both checks have to stop the test: front() on an empty vector and access through an empty
    // optional are undefined.
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(events.front().run.has_value());
    EXPECT_TRUE(events.front().run->lockUser);
    EXPECT_TRUE(events.front().run->permalock);
}

// A tag whose EPC bank is locked for good: each failed write is recorded with what the tag
// holds, the serial stays free for the next tag, and after three tries the tag is left alone.
TEST_F(CommissionCli, AFailedWriteSaysWhatTheTagHoldsAndKeepsTheSerial) {
    // The EPC starts with E2, not with the 30 of the template, so the value reported as held can
    // only be the old one.
    const std::string file =
        scenario(R"({"epc": "E2801160600002AA3B4C5D6E", "tid": "E2801160200012345678ABCD",
                     "locks": {"epc": "permalocked"}})");
    vq::test::SimProcess sim({"--scenario", file});
    // Two serials are asked for but the only tag refuses them, so the run tries it three times,
    // leaves it alone and then waits in vain for another.
    const CliRun r = runCli(commission(sim, "2", {"--wait", "0.6"}));
    EXPECT_EQ(r.exitStatus, 1);
    // The three messages name the same serial. Had a failed write used it up, the second would
    // speak of 1001.
    EXPECT_EQ(occurrences(r.err, "serial 1000, tag E2801160200012345678ABCD: write failed: 0xFC "
                                 "(tag error), tag error 0x04"),
              3u)
        << r.err;
    EXPECT_EQ(occurrences(r.err, "the tag holds E2801160600002AA3B4C5D6E"), 3u) << r.err;
    EXPECT_EQ(occurrences(r.err, "failed 3 times: it is left alone"), 1u) << r.err;
    EXPECT_NE(r.err.find("commissioned 0 of 2 serials"), std::string::npos) << r.err;
    std::string steps;
    for (const auto& e : vq::test::readJournal(journal())) {
        steps += std::string(vq::commission::stepName(e.step)) + " ";
        // Every failed step has to record the old EPC and serial 1000, the same facts the messages
        // give, so that the journal alone tells what happened to the tag.
        if (e.step == vq::commission::Step::Failed) {
            EXPECT_EQ(e.holds, "E2801160600002AA3B4C5D6E");
            EXPECT_EQ(e.serial, 1000u);
        }
    }
    // Each failure is followed by a release, which is what lets the next attempt start again with
    // serial 1000.
    EXPECT_EQ(steps, "run writing failed released writing failed released writing failed "
                     "released ");
}

TEST_F(CommissionCli, BadCommandLinesAreRefusedBeforeThePortOpens) {
    std::ofstream(path("zero")) << "00000000\n";
    // Port 99 is not there. A command line that slipped through the checks would fail on opening
    // it, with a status other than 2 and another message.
    const std::vector<std::string> base{"commission", "--port",         "99",     "--tag-uri",
                                        kTemplate,    "--serial-start", "1",      "--count",
                                        "2",          "--journal",      journal()};
    // Works on a copy of base, so the options of one row do not leak into the next.
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // ABC is 12 bits and so no whole 16-bit word. The largest SGTIN-96 serial is 2^38 - 1 =
    // 274877906943; with a count of 2 the range ends one higher, so the last serial is checked and
    // not only the first. The rows that start with "commission" name no port at all, so they also
    // show that these checks come before the port is needed.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {with({"--lock"}), "--lock needs --access-password-file"},
        {with({"--access-password-file", path("password")}), "goes with --lock"},
        {with({"--lock", "--access-password-file", path("zero")}), "holds 00000000"},
        {with({"--lock", "--access-password-file", path("missing")}), "cannot read"},
        {with({"--access-password", "1234ABCD"}), "unknown option --access-password"},
        {with({"--wait", "0"}), "--wait takes seconds"},
        {with({"--kill-password-file", path("password")}), "--kill-password-file goes with --lock"},
        {with({"--lock", "--access-password-file", path("password"), "--kill-password-file",
               path("zero")}),
         "the kill password file"},
        {with({"--user-data", "ABC"}), "--user-data takes whole 16-bit words"},
        {with({"--lock-user"}), "--lock-user goes with --lock"},
        {with({"--permalock", "--yes"}), "--permalock goes with --lock"},
        {with({"--lock", "--access-password-file", path("password"), "--permalock"}),
         "--permalock makes the locks permanent, no password opens them again: add --yes"},
        {with({"--lock", "--access-password-file", path("password"), "--yes"}),
         "--yes goes with --permalock"},
        {with({"--doubt-timeout", "0"}), "--doubt-timeout takes seconds"},
        {{"commission", "--tag-uri", "urn:epc:tag:sgtin-96:1.0614141.812345.6789", "--serial-start",
          "1", "--count", "1", "--journal", journal()},
         "needs {serial} exactly once"},
        {{"commission", "--tag-uri", "urn:epc:tag:sgtin-96:1.0614141.{serial}.1", "--serial-start",
          "1", "--count", "1", "--journal", journal()},
         "{serial} must stand in the serial field, not in itemReference"},
        {{"commission", "--tag-uri", kTemplate, "--serial-start", "274877906943", "--count", "2",
          "--journal", journal()},
         "serial 274877906944 does not fit --tag-uri: serial: 274877906944 is more than"},
        {{"commission", "--tag-uri", kTemplate, "--serial-start", "1", "--count", "0", "--journal",
          journal()},
         "--count takes a number of tags 1 to"},
        {{"commission", "--tag-uri", kTemplate, "--count", "1", "--journal", journal()},
         "commission needs --tag-uri, --serial-start, --count and --journal"},
    };
    // All rows share one journal path, and it has to stay free: a file left by one row would make
    // the rows after it fail as well, and would be in the way of the journal written below.
    for (const auto& [args, why] : refused) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, 2) << why;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(journal())) << why;
    }

    // A journal is taken up only with the options it was begun with.
    std::ofstream(journal()) << R"({"time":"t","step":"run","result":"started","template":")"
                             << kTemplate << R"(","serial_start":1,"count":3,"lock":false})"
                             << "\n";
    // base agrees with the journal in template, first serial and lock; only its count of 2 differs
    // from the 3 recorded, so that has to be the reason given.
    const CliRun other = runCli(base);
    EXPECT_EQ(other.exitStatus, 2);
    EXPECT_NE(other.err.find("it was begun with --count 3, not 2"), std::string::npos) << other.err;
}

// A refused run leaves the file given as --journal as it was, byte for byte; a run that ends
// before its first line (the port does not open) leaves no file.
TEST_F(CommissionCli, ARefusalLeavesTheJournalAsItWas) {
    // A complete first line for serials 1 to 3 without locks, which the damaged journals below
    // build on.
    const std::string run = R"({"time":"t","step":"run","result":"started","template":")" +
                            std::string(kTemplate) +
                            R"(","serial_start":1,"count":3,"lock":false})"
                            "\n";
    // The last line stops in the middle of the EPC and has no newline, as when a run is cut off
    // while writing.
    const std::string cutShort = run + R"({"time":"t","step":"writing","serial":1,"epc":"30)";
    // A valid EPC with serial 1, but of item 812346 and not 812345.
    const std::string foreign =
        vq::test::epcOfSerial("urn:epc:tag:sgtin-96:1.0614141.812346.{serial}", 1);
    const std::string tid = "E2806894200091A2168ECA38";
    // Well-formed JSON with all the members of a writing step. The only thing wrong is that the
    // EPC does not belong to the template of the run line.
    const std::string notItsEpc = run + R"({"time":"t","step":"writing","serial":1,"epc":")" +
                                  foreign + R"(","tid":")" + tid +
                                  R"(","result":"started","old_epc":"E2"})"
                                  "\n";
    // Status 1 stands for a file that cannot be read as a journal, 2 for a journal that does not
    // go with what was asked. The cut line is not called damage: that row gets as far as comparing
    // the counts, 3 against 2, and the unfinished tail must still be there afterwards.
    const struct {
        std::string text;
        std::vector<std::string> args;
        int status;
        std::string why;
    } rows[] = {
        {"{\"sensor\":\"t1\",\"value\":21}\n{\"sensor\":\"t2\"}\n",
         {"--count", "3"},
         1,
         "is damaged or no journal: line 1"},
        {cutShort, {"--count", "2"}, 2, "it was begun with --count 3, not 2"},
        {notItsEpc, {"--count", "3"}, 2, "line 2: EPC " + foreign.substr(0, 4)},
    };
    for (const auto& row : rows) {
        // Binary mode keeps newlines as they are and trunc drops the text of the row before, so
        // the file holds exactly the bytes it is compared with at the end of the loop.
        std::ofstream(journal(), std::ios::binary | std::ios::trunc) << row.text;
        std::vector<std::string> args{"commission", "--port",    "99",
                                      "--tag-uri",  kTemplate,   "--serial-start",
                                      "1",          "--journal", journal()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitStatus, row.status) << r.err;
        EXPECT_NE(r.err.find(row.why), std::string::npos) << r.err;
        EXPECT_EQ(slurp(journal()), row.text) << row.why;
    }

    // The last row left its file behind; without this the check for no file would fail whatever
    // the command did.
    fs::remove(journal());
    // The options are valid and no journal stands against them, so this run gets as far as the
    // port and ends there.
    const CliRun noPort = runCli({"commission", "--port", "99", "--tag-uri", kTemplate,
                                  "--serial-start", "1", "--count", "3", "--journal", journal()});
    EXPECT_NE(noPort.exitStatus, 0);
    EXPECT_FALSE(fs::exists(journal())) << noPort.err;
}

// Two runs on two journals with the same item: the second would give the first one's EPCs to
// other tags, and is refused before the port opens, naming the first journal.
TEST_F(CommissionCli, ARangeAnotherJournalGaveIsRefused) {
    const std::string dump = path("dump.jsonl");
    {
        vq::test::SimProcess sim(
            {"--conveyor", "2", "--dwell", "400", "--gap", "100", "--seed", "12", "--dump", dump});
        // Gives serials 1 and 2 of the item and leaves that range in the ledger, next to the name
        // of journal jA.
        const CliRun a =
            runCli({"commission", "--port", std::to_string(sim.com()), "--tag-uri", kTemplate,
                    "--serial-start", "1", "--count", "2", "--journal", path("jA"), "--wait", "5"});
        ASSERT_EQ(a.exitStatus, 0) << a.err;
    }
    // Leaves out --serial-start, which every caller adds. Port 99 is not there, so no call can
    // commission a tag: the message and the status tell whether it was refused or got as far as
    // the port.
    const auto runB = [&](std::vector<std::string> more) {
        std::vector<std::string> args{"commission", "--port", "99",        "--tag-uri", kTemplate,
                                      "--count",    "2",      "--journal", path("jB")};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    };
    // Count 2 from serial 2 means 2 and 3, and 2 was given in the first run. One shared serial is
    // enough for a refusal.
    const CliRun b = runB({"--serial-start", "2"});
    EXPECT_EQ(b.exitStatus, 2);
    EXPECT_NE(b.err.find("its serials overlap those of the journal"), std::string::npos) << b.err;
    // Looks for the file name and the quote that closes the path, so the check does not depend on
    // how the directory is written.
    EXPECT_NE(b.err.find(fs::path(path("jA")).filename().string() + "'"), std::string::npos)
        << b.err;
    EXPECT_FALSE(fs::exists(path("jB")));
    // Serials no journal gave pass on to the port (which is not there here).
    const CliRun c = runB({"--serial-start", "3"});
    // Serials 3 and 4 border on 1 and 2 without touching them. A status other than 2 shows that
    // the port was the trouble, not the command line.
    EXPECT_EQ(c.err.find("overlap"), std::string::npos) << c.err;
    EXPECT_NE(c.exitStatus, 2) << c.err;
    // ... and go back to the ledger, as no journal was begun.
    const CliRun d = runB({"--serial-start", "3", "--journal", path("jC")});
    EXPECT_EQ(d.err.find("overlap"), std::string::npos) << d.err;
}

// The record of a lot from the journal alone, no reader: every done tag as the run printed it,
// and what became of the other serials.
TEST_F(CommissionCli, AReportPrintsEveryDoneTagFromTheJournalAlone) {
    const auto epc = [](std::uint64_t serial) { return vq::test::epcOfSerial(kTemplate, serial); };
    // Builds one journal line for a step. What is passed as more brings its own leading comma, and
    // the closing brace is added here. The time is fixed so that the report can be compared as a
    // whole.
    const auto line = [&](const char* step, std::uint64_t serial, const char* tid,
                          const std::string& more = "") {
        return R"({"time":"2026-12-15T21:04:06.401Z","step":")" + std::string(step) +
               R"(","serial":)" + std::to_string(serial) + R"(,"epc":")" + epc(serial) +
               R"(","tid":")" + tid + "\"" + more + "}\n";
    };
    // One tag for each outcome: A is done, B fails and is retired, C is begun and never finished.
    const char* tidA = "E2806894200091A2168ECA38";
    const char* tidB = "E28068942000754E521C1E11";
    const char* tidC = "E28068942000CB7E8DBA0373";
    // Serial 1 goes through to done. Serial 2 fails once and is retired. Serial 3 lies past the
    // count of 2 from serial 1, and the report still has to account for it. The failed line uses
    // the delimiter x because its text contains a parenthesis followed by a quote, which would end
    // a plain raw string.
    std::ofstream(journal())
        << R"({"time":"t","step":"run","result":"started","template":")" << kTemplate
        << R"(","serial_start":1,"count":2,"lock":false})"
           "\n"
        << line("writing", 1, tidA, R"(,"result":"started","old_epc":"E2")")
        << line("written", 1, tidA, R"(,"result":"ok")")
        << line("done", 1, tidA, R"(,"result":"ok")")
        << line("writing", 2, tidB, R"(,"result":"started","old_epc":"E2")")
        << line("failed", 2, tidB, R"x(,"result":"write failed: 0xFB (no tag)","holds":"unknown")x")
        << line("retired", 2, tidB, R"(,"result":"unfinished, its tag gone for 30 s")")
        << line("writing", 3, tidC, R"(,"result":"started","old_epc":"E2")");
    const CliRun r =
        runCli({"commission", "--report", "--journal", journal(), "--format", "jsonl"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Only serial 1 may appear on standard output; the others are told in the messages. The line
    // has no "ms", as the journal steps above carry no duration.
    EXPECT_EQ(r.out, R"({"time":"2026-12-15T21:04:06.401Z","serial":1,"epc":")" + epc(1) +
                         R"(","tid":")" + tidA +
                         R"(","uri":"urn:epc:tag:sgtin-96:1.0614141.812345.1","locked":false})"
                         "\n");
    // Serial 3 has a writing step and no outcome, so it counts as in doubt. The failed attempt of
    // serial 2 is counted apart from its retirement, so that one serial shows up in both numbers.
    EXPECT_NE(r.err.find("done 1, in doubt 1, written 0, verified 0, retired 1; 1 failed attempts"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("retired 2: tag " + std::string(tidB) + ": unfinished, its tag gone"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("unfinished 3: tag " + std::string(tidC)), std::string::npos) << r.err;

    // CSV: the header once per file, also when a second report is appended to it.
    const std::string csv = path("lot.csv");
    // The first pass finds no file and has to write the header; the second finds one with content
    // and has to leave it out.
    for (int i = 0; i < 2; ++i) {
        // Goes through the shell because the header depends on standard output being a file that
        // is appended to. The single quotes keep a path with spaces in one piece.
        const std::string command = std::string(VQ_CLI_EXECUTABLE) +
                                    " commission --report --format csv --journal '" + journal() +
                                    "' >> '" + csv + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_EQ(occurrences(slurp(csv), "time,serial,epc,tid,uri,locked,ms\n"), 1u) << slurp(csv);
    // Two rows for serial 1 show that the second report was really appended, and that the single
    // header does not come from a lost run.
    EXPECT_EQ(occurrences(slurp(csv), "," + epc(1) + ","), 2u) << slurp(csv);
    const CliRun bare = runCli(
        {"commission", "--report", "--journal", journal(), "--format", "csv", "--no-header"});
    EXPECT_EQ(bare.out.find("time,serial"), std::string::npos) << bare.out;
    // The leading comma ends the time column, so this checks that serial, EPC and TID follow each
    // other in that order.
    EXPECT_NE(bare.out.find(",1," + epc(1) + "," + tidA), std::string::npos) << bare.out;

    // A report takes its facts from the journal, so an option that describes a new run is refused
    // and not silently ignored.
    const CliRun refused =
        runCli({"commission", "--report", "--journal", journal(), "--count", "2"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.err.find("--count does not go with it"), std::string::npos) << refused.err;
}

// A spoiled answer to the open's Connect is tried again (seed 1 spoils the first one at this
// rate: a plain open fails on it); the reader's scan time, short during the run, is its own
// again afterwards.
TEST_F(CommissionCli, TheOpenOutlastsASpoiledConnectAndTheScanTimeIsSetBack) {
    {
        vq::test::SimProcess sim({"--conveyor", "3", "--fault-rate", "0.5", "--seed", "1"});
        const std::string com = std::to_string(sim.com());
        const CliRun plain = runCli({"info", "--port", com});
        // Guards the premise of the test: if a plain open got through with this seed, the run
        // below would prove nothing about trying again.
        ASSERT_NE(plain.err.find("opening the port failed"), std::string::npos)
            << "the seed no longer spoils the first Connect: " << plain.err;
    }
    // A fresh simulator with the same seed and rate, so that the first Connect is spoiled here as
    // well. The one above has already used up part of its sequence.
    vq::test::SimProcess sim({"--conveyor", "3", "--fault-rate", "0.5", "--seed", "1"});
    // The exit status is left unchecked, as the faults go on after the open and may keep the tag
    // from being finished. Only the open matters here.
    const CliRun r = runCli(commission(sim, "1", {"--wait", "1"}));
    EXPECT_EQ(r.err.find("opening the port failed"), std::string::npos) << r.err;

    vq::test::SimProcess calm({"--conveyor", "2", "--dwell", "500", "--gap", "100"});
    const std::string com = std::to_string(calm.com());
    const CliRun before = runCli({"info", "--json", "--port", com});
    ASSERT_EQ(before.exitStatus, 0) << before.err;
    // The reader must not start out at 3, or equal output afterwards would not show that the scan
    // time was set back.
    ASSERT_EQ(before.out.find(R"("scan_time":3,)"), std::string::npos) << before.out;
    // Has its own journal and starts at serial 1, since the run above used journal() and claimed
    // serial 1000 in the same ledger.
    const CliRun run = runCli({"commission", "--port", com, "--tag-uri", kTemplate,
                               "--serial-start", "1", "--count", "1", "--journal", path("j2")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const CliRun after = runCli({"info", "--json", "--port", com});
    // Compares the whole output, so any other value of the reader that the run left changed would
    // show up too.
    EXPECT_EQ(after.out, before.out);
}

} // namespace
