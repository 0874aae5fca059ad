// A commissioning run killed with SIGKILL again and again, at random moments and right after
// each kind of journal line (the write announced, the write done, the tag verified, the tag
// done), and started again on the same journal each time, while the simulator's conveyor
// brings tag after tag at the pace of a 57600 bit/s line. At the end the dump of every tag must
// show distinct EPCs, every EPC a run wrote in the journal with the tag's TID, and every serial
// in at most one tag.
#include "commission_checks.h"

#include "cli_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vq::commission::Event;
using vq::commission::Step;

namespace {

constexpr const char* kTemplate = "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}";
constexpr std::uint64_t kFirstSerial = 1;
constexpr std::uint64_t kSerials = 40;
constexpr int kConveyorTags = 60;
constexpr int kDwellMs = 300;
constexpr int kGapMs = 60;

// The step of the journal's last whole line, and how many lines it has.
std::pair<std::string, std::size_t> lastStep(const std::string& journal) {
    const std::string text = vq::test::slurp(journal);
    const auto whole = vq::test::lines(text.substr(0, text.rfind('\n') + 1));
    if (whole.empty()) {
        return {"", 0};
    }
    const auto at = whole.back().find(R"("step":")");
    if (at == std::string::npos) {
        return {"?", whole.size()};
    }
    const auto from = at + 8;
    return {whole.back().substr(from, whole.back().find('"', from) - from), whole.size()};
}

// Waits for the process to end; SIGKILL when it has not after the time given.
int reap(pid_t pid, std::chrono::milliseconds most) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommissionCrash, KilledAtEveryPointAndTakenUpAgainGivesEverySerialOnce) {
    std::string pattern = (fs::temp_directory_path() / "vq-crash-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string journal = dir / "journal.jsonl";
    const std::string dump = dir / "dump.jsonl";
    std::ofstream(dir / "password") << "5EC2E7A5\n";

    vq::test::SimProcess sim({"--conveyor", std::to_string(kConveyorTags), "--dwell",
                              std::to_string(kDwellMs), "--gap", std::to_string(kGapMs), "--seed",
                              "11", "--line-rate", "--dump", dump});
    const std::vector<std::string> args{"commission",
                                        "--port",
                                        std::to_string(sim.com()),
                                        "--tag-uri",
                                        kTemplate,
                                        "--serial-start",
                                        std::to_string(kFirstSerial),
                                        "--count",
                                        std::to_string(kSerials),
                                        "--journal",
                                        journal,
                                        "--lock",
                                        "--access-password-file",
                                        (dir / "password").string(),
                                        "--wait",
                                        "1.5",
                                        "--ledger",
                                        (dir / "ledger.jsonl").string(),
                                        "--format",
                                        "jsonl"};
    const auto conveyorEnd = std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(kConveyorTags * (kDwellMs + kGapMs));

    // Kill, start again, kill: each time at the next kind of moment.
    const std::vector<std::string> triggers{"", "writing", "written", "verified", "done"};
    std::mt19937 rng(22);
    std::map<std::string, int> killedAfter; // by the journal's last line when the kill came
    std::vector<std::string> outputs;
    int runs = 0;
    while (std::chrono::steady_clock::now() < conveyorEnd - 2s) {
        const std::string out = (dir / ("out" + std::to_string(runs))).string();
        const pid_t pid =
            vq::test::startCli(VQ_CLI_EXECUTABLE, args, {{}, out, (dir / "err").string()});
        ASSERT_GT(pid, 0);
        outputs.push_back(out);
        const std::string& trigger = triggers[static_cast<std::size_t>(runs) % triggers.size()];
        if (trigger.empty()) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(rng)));
        } else {
            // Right after a new line of that step: before, inside or after what it announces.
            const std::size_t linesBefore = lastStep(journal).second;
            const auto give_up = std::chrono::steady_clock::now() + 1500ms;
            for (;;) {
                const auto [step, count] = lastStep(journal);
                if ((step == trigger && count > linesBefore) ||
                    std::chrono::steady_clock::now() > give_up) {
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(rng)));
        }
        ::kill(pid, SIGKILL);
        reap(pid, 5s);
        ++killedAfter[lastStep(journal).first];
        ++runs;
    }
    // The last run is left to end by itself: all done, or no tag for --wait.
    const std::string out = (dir / "out-last").string();
    const pid_t last =
        vq::test::startCli(VQ_CLI_EXECUTABLE, args, {{}, out, (dir / "err").string()});
    ASSERT_GT(last, 0);
    outputs.push_back(out);
    const int status = reap(last, 60s);
    EXPECT_TRUE(status == 0 || status == 1) << vq::test::slurp(dir / "err");
    sim.stop();

    std::string kills;
    for (const auto& [step, n] : killedAfter) {
        kills += " " + (step.empty() ? std::string("(empty)") : step) + ":" + std::to_string(n);
    }
    RecordProperty("kills", kills);
    std::cout << runs << " kills, by the journal's last line:" << kills << "\n";
    EXPECT_GE(runs, 15);
    EXPECT_GE(killedAfter["writing"], 2) << "kills around the write itself";

    // The EPC of each serial, to know a commissioned EPC when the dump shows one.
    std::map<std::string, std::uint64_t> serialOfEpc;
    for (std::uint64_t s = kFirstSerial; s < kFirstSerial + kSerials; ++s) {
        serialOfEpc[vq::test::epcOfSerial(kTemplate, s)] = s;
    }
    const auto events = vq::test::readJournal(journal);
    // For each serial, the tag its latest write went to, and whether the journal says that
    // write never happened.
    std::map<std::uint64_t, std::string> writtenTo;
    std::map<std::uint64_t, bool> released;
    std::map<std::uint64_t, std::set<std::string>> doneTids;
    for (const Event& e : events) {
        if (e.step == Step::Writing) {
            writtenTo[e.serial] = e.tid;
            released[e.serial] = false;
        } else if (e.step == Step::Released) {
            released[e.serial] = true;
        } else if (e.step == Step::Done) {
            doneTids[e.serial].insert(e.tid);
        }
    }

    const auto tags = vq::test::readDump(dump);
    ASSERT_EQ(tags.size(), static_cast<std::size_t>(kConveyorTags));
    std::set<std::string> epcs;
    std::size_t commissioned = 0;
    for (const auto& tag : tags) {
        EXPECT_TRUE(epcs.insert(tag.epc).second) << "two tags hold " << tag.epc;
        const auto serial = serialOfEpc.find(tag.epc);
        if (serial == serialOfEpc.end()) {
            EXPECT_EQ(tag.epc.substr(0, 8), "E2806894") << "neither factory nor commissioned";
            continue;
        }
        ++commissioned;
        const std::uint64_t s = serial->second;
        EXPECT_EQ(writtenTo[s], tag.tid)
            << "serial " << s << " is in tag " << tag.tid << ", its journal names another";
        EXPECT_FALSE(released[s]) << "serial " << s << " is in a tag, the journal says never";
    }
    for (const auto& [serial, tids] : doneTids) {
        EXPECT_EQ(tids.size(), 1u) << "serial " << serial << " done in more than one tag";
        const std::string epc = vq::test::epcOfSerial(kTemplate, serial);
        const auto tag = std::ranges::find(tags, epc, &vq::test::DumpedTag::epc);
        ASSERT_NE(tag, tags.end()) << "serial " << serial << " done, in no tag";
        EXPECT_EQ(tag->tid, *tids.begin());
        EXPECT_EQ(tag->accessPassword, "5EC2E7A5") << "serial " << serial;
        EXPECT_NE(tag->locks.find(R"("epc":"locked")"), std::string::npos) << tag->locks;
    }
    EXPECT_GE(doneTids.size(), 5u) << "the runs got work done between the kills";
    std::cout << commissioned << " tags hold a serial, " << doneTids.size() << " done\n";

    // What the runs printed: each serial once, and only done ones.
    std::set<std::string> printed;
    for (const auto& file : outputs) {
        for (const auto& line : vq::test::lines(vq::test::slurp(file))) {
            const auto at = line.find(R"("serial":)");
            ASSERT_NE(at, std::string::npos) << line;
            const std::string serial = line.substr(at + 9, line.find(',', at) - at - 9);
            EXPECT_TRUE(printed.insert(serial).second) << "serial " << serial << " printed twice";
            EXPECT_TRUE(doneTids.contains(std::stoull(serial))) << line;
        }
    }
    fs::remove_all(dir);
}

} // namespace
