// The run's calls of the driver, in order and with their exact arguments, against the recording
// fake: the journal line that announces a step is on disk when the step's call begins, a failed
// write is followed by a look at what the tag holds, a resumed tag is finished without a second
// write.
#include "commission/commissioner.h"

#include "protocol/hex.h"
#include "tests/fake_driver/fake_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace vq::commission;
namespace fake = vq::fake;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTemplate = "urn:epc:tag:sgtin-96:1.0614141.812345.{serial}";
constexpr const char* kOld = "E28068942222730559E97813";
constexpr const char* kTid = "E2806894200091A2168ECA38";
constexpr const char* kOtherOld = "E2806894850481FF9BEEDF29";
constexpr const char* kOtherTid = "E28068942000CB7E8DBA0373";
constexpr const char* kEpc1000 = "3034257BF7194E40000003E8";
constexpr const char* kEpc1001 = "3034257BF7194E40000003E9";
constexpr std::uint32_t kPassword = 0x1234ABCD;

Bytes bytes(const std::string& hex) {
    return vq::proto::parseHex(hex).value();
}

fake::Reply field(const std::vector<std::string>& epcs) {
    Bytes list;
    for (const auto& epc : epcs) {
        list.push_back(static_cast<std::uint8_t>(epc.size() / 2));
        const Bytes b = bytes(epc);
        list.insert(list.end(), b.begin(), b.end());
    }
    return fake::Reply(epcs.empty() ? 0xFB : 0x01)
        .fill("epcList", list)
        .set("totalLen", static_cast<std::int64_t>(list.size()))
        .set("cardNum", static_cast<std::int64_t>(epcs.size()));
}

fake::Reply data(const std::string& hex) {
    return fake::Reply(0).fill("data", bytes(hex));
}

// The PC word of a 96-bit EPC on a tag with user memory, and the EPC after it.
std::string pcAndEpc(const std::string& epc) {
    return "3400" + epc;
}

class Commissioning : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::setDefaultResult("Inventory_G2", 0xFB);
        std::string pattern = (fs::temp_directory_path() / "vq-commissioner-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string journalPath() const { return (dir_ / "journal.jsonl").string(); }

    // The journal's last line on disk, as a reader of the file would find it now.
    std::string lastLineOnDisk() const {
        std::ifstream in(journalPath());
        std::string line, last;
        while (std::getline(in, line)) {
            last = line;
        }
        return last;
    }
    fake::Reply expectingLast(fake::Reply reply, const std::string& step) {
        return reply.whileRunning([this, step] {
            EXPECT_NE(lastLineOnDisk().find(R"("step":")" + step + "\""), std::string::npos)
                << "when the call began, the journal ended with " << lastLineOnDisk();
        });
    }

    // Runs until every scripted inventory is used.
    Report run(std::uint64_t count, bool lock, std::vector<std::string>* notes = nullptr,
               bool overwrite = false) {
        auto opened = Journal::open(journalPath());
        Journal& journal = std::get<Journal>(opened);
        if (syncHook_) {
            journal.setSyncHook(syncHook_);
        }
        Settings settings;
        settings.run = {kTemplate, 1000, count, lock, userData_, lockUser_, permalock_};
        if (lock) {
            settings.accessPassword = kPassword;
            settings.killPassword = killPassword_;
        }
        settings.idlePause = std::chrono::milliseconds(0);
        settings.overwrite = overwrite;
        settings.doubtTimeout = doubtTimeout_;
        const auto tmpl =
            std::get<vq::gs1::SerialTemplate>(vq::gs1::SerialTemplate::parse(kTemplate));
        auto state = stateOfJournal(journal.events(), settings.run, [&](std::uint64_t serial) {
            return vq::proto::toHex(tmpl.epc(serial).epc);
        });
        TagCalls tags(7, 0xFF);
        Commissioner::Hooks hooks;
        hooks.done = [this](const CommissionedTag& t) { done_.push_back(t); };
        hooks.note = [notes](const std::string& text) {
            if (notes != nullptr) {
                notes->push_back(text);
            }
        };
        hooks.stopRequested = [] { return fake::pending("Inventory_G2") == 0; };
        Commissioner c(tags, journal, std::move(std::get<RunState>(state)), tmpl, settings,
                       std::move(hooks));
        return c.run();
    }

    std::string steps() const {
        std::ifstream in(journalPath());
        std::string all;
        for (std::string line; std::getline(in, line);) {
            const auto e = eventFromJsonLine(line);
            all += std::string(stepName(std::get<Event>(e).step)) + " ";
        }
        return all;
    }

    fs::path dir_;
    std::vector<CommissionedTag> done_;
    std::function<void(std::uint64_t)> syncHook_;
    std::chrono::milliseconds doubtTimeout_{30000};
    std::string userData_;
    std::optional<std::uint32_t> killPassword_;
    bool lockUser_ = false;
    bool permalock_ = false;
};

TEST_F(Commissioning, EveryStepIsOnDiskBeforeItBeginsAndCallsAreExact) {
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", expectingLast(fake::Reply(0), "writing"));
    fake::script("ReadCard_G2", expectingLast(data(pcAndEpc(kEpc1000)), "written"));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", expectingLast(fake::Reply(0), "verified"));
    fake::script("ReadCard_G2", fake::Reply(0x05)); // the password out of reach without it
    fake::script("ReadCard_G2", data("000000001234ABCD"));
    fake::script("Inventory_G2", field({}));

    const Report r = run(1, true);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(steps(), "run writing written verified done ");
    ASSERT_EQ(done_.size(), 1u);
    EXPECT_EQ(done_[0].epc, kEpc1000);
    EXPECT_EQ(done_[0].tid, kTid);
    EXPECT_TRUE(done_[0].locked);
    EXPECT_EQ(fake::callNames(),
              (std::vector<std::string>{"Inventory_G2", "ReadCard_G2", "WriteCard_G2",
                                        "ReadCard_G2", "ReadCard_G2", "WriteCard_G2",
                                        "SetCardProtect_G2", "SetCardProtect_G2",
                                        "SetCardProtect_G2", "ReadCard_G2", "ReadCard_G2"}));

    const auto reads = fake::calls("ReadCard_G2");
    const auto writes = fake::calls("WriteCard_G2");
    const auto locks = fake::calls("SetCardProtect_G2");
    const Bytes zero(4, 0);
    const Bytes password{0x12, 0x34, 0xAB, 0xCD};
    // The TID of the tag alone in the field, by its whole EPC.
    EXPECT_EQ(reads[0].bytes("epc"), bytes(kOld));
    EXPECT_EQ(reads[0].arg("epcLength"), 12);
    EXPECT_EQ(reads[0].arg("maskFlag"), 0);
    EXPECT_EQ(reads[0].arg("mem"), 2);
    EXPECT_EQ(reads[0].arg("num"), 6);
    // The EPC words, to the tag of the old EPC.
    EXPECT_EQ(writes[0].bytes("epc"), bytes(kOld));
    EXPECT_EQ(writes[0].arg("mem"), 1);
    EXPECT_EQ(writes[0].arg("wordPtr"), 2);
    EXPECT_EQ(writes[0].bytes("writeData"), bytes(kEpc1000));
    EXPECT_EQ(writes[0].bytes("password"), zero);
    // Read back from the tag of the new EPC: PC and EPC, then the TID.
    EXPECT_EQ(reads[1].bytes("epc"), bytes(kEpc1000));
    EXPECT_EQ(reads[1].arg("mem"), 1);
    EXPECT_EQ(reads[1].arg("wordPtr"), 1);
    EXPECT_EQ(reads[1].arg("num"), 7);
    EXPECT_EQ(reads[2].bytes("epc"), bytes(kEpc1000));
    EXPECT_EQ(reads[2].arg("mem"), 2);
    // The access password into words 2-3 of the Reserved bank, then the locks with it.
    EXPECT_EQ(writes[1].bytes("epc"), bytes(kEpc1000));
    EXPECT_EQ(writes[1].arg("mem"), 0);
    EXPECT_EQ(writes[1].arg("wordPtr"), 2);
    EXPECT_EQ(writes[1].bytes("writeData"), password);
    std::vector<std::int64_t> areas;
    for (const auto& call : locks) {
        areas.push_back(call.arg("area"));
        EXPECT_EQ(call.arg("level"), 2) << "secured: writeable only with the password";
        EXPECT_EQ(call.bytes("password"), password);
        EXPECT_EQ(call.bytes("epc"), bytes(kEpc1000));
    }
    EXPECT_EQ(areas, (std::vector<std::int64_t>{1, 0, 2}));
    // The check: no password, no reading it; with it, it reads back.
    EXPECT_EQ(reads[3].arg("mem"), 0);
    EXPECT_EQ(reads[3].arg("wordPtr"), 2);
    EXPECT_EQ(reads[3].bytes("password"), zero);
    EXPECT_EQ(reads[4].arg("num"), 4);
    EXPECT_EQ(reads[4].bytes("password"), password);
}

// The line that announces a change is synced, not only written, before the call that makes the
// change: the sync hook is slow on purpose, so a call that does not wait for it runs first.
TEST_F(Commissioning, TheAnnouncingLineIsSyncedBeforeTheWriteCall) {
    std::mutex mutex;
    std::uint64_t synced = 0;
    syncHook_ = [&](std::uint64_t lines) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::lock_guard lock(mutex);
        synced = lines;
    };
    const auto syncedWhenCalled = [&](fake::Reply reply, std::uint64_t lines, const char* what) {
        return reply.whileRunning([&synced, &mutex, lines, what] {
            const std::lock_guard lock(mutex);
            EXPECT_GE(synced, lines) << what << ": its line was not synced before the call";
        });
    };
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    // run, writing
    fake::script("WriteCard_G2", syncedWhenCalled(fake::Reply(0), 2, "the EPC write"));
    fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
    fake::script("ReadCard_G2", data(kTid));
    // run, writing, written, verified
    fake::script("WriteCard_G2", syncedWhenCalled(fake::Reply(0), 4, "the password write"));
    fake::script("ReadCard_G2", fake::Reply(0x05));
    fake::script("ReadCard_G2", data("000000001234ABCD"));
    fake::script("Inventory_G2", field({}));
    EXPECT_TRUE(run(1, true).complete());
    EXPECT_EQ(fake::calls("WriteCard_G2").size(), 2u);
}

// What the read-back must find before a tag is done: a PC word that says a GS1 EPC of its
// length, the serial's EPC, the TID the write was meant for; a read that fails proves nothing.
TEST_F(Commissioning, AReadBackThatDoesNotMatchIsNoDone) {
    const struct {
        fake::Reply epcRead;
        std::optional<fake::Reply> tidRead;
        const char* why;
    } rows[] = {
        {data(pcAndEpc(kEpc1001)), std::nullopt, "verify failed: it reads back as "},
        {data("3500" + std::string(kEpc1000)), std::nullopt,
         "verify failed: its PC word 3500 does not say a GS1 EPC of 6 words"},
        {data("2C00" + std::string(kEpc1000)), std::nullopt,
         "verify failed: its PC word 2C00 does not say a GS1 EPC of 6 words"},
        {data(pcAndEpc(kEpc1000)), data(kOtherTid),
         "verify failed: the EPC is on tag E28068942000CB7E8DBA0373"},
        {fake::Reply(0xFB), std::nullopt, "verify failed: reading the EPC back: 0xFB"},
        {data(pcAndEpc(kEpc1000)), fake::Reply(0xFB), "verify failed: reading the TID back: 0xFB"},
    };
    for (const auto& row : rows) {
        fs::remove(journalPath());
        fake::reset();
        fake::setDefaultResult("Inventory_G2", 0xFB);
        done_.clear();
        fake::script("Inventory_G2", field({kOld}));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0));
        fake::script("ReadCard_G2", row.epcRead);
        if (row.tidRead) {
            fake::script("ReadCard_G2", *row.tidRead);
        }
        fake::script("Inventory_G2", field({})); // the look at the field after the failure
        std::vector<std::string> notes;
        const Report r = run(1, false, &notes);
        EXPECT_EQ(r.done, 0u) << row.why;
        EXPECT_TRUE(done_.empty()) << row.why;
        EXPECT_EQ(steps(), "run writing written failed ") << row.why;
        ASSERT_EQ(notes.size(), 1u) << row.why;
        EXPECT_NE(notes[0].find(row.why), std::string::npos) << notes[0];
    }
}

// A write the reader reports as failed is followed by a look at the field: what the tag holds
// decides whether the serial is free again, in the tag, or in doubt.
TEST_F(Commissioning, AFailedWriteIsFollowedByALookAtTheTag) {
    // Still the old EPC: the write never happened, the serial is free again.
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", fake::Reply(0x30));
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    std::vector<std::string> notes;
    Report r = run(2, false, &notes);
    EXPECT_EQ(steps(), "run writing failed released ");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "serial 1000, tag " + std::string(kTid) +
                            ": write failed: 0x30 (no answer); the tag holds " + kOld);
    EXPECT_TRUE(r.unfinished.empty());

    // The new EPC after all (the answer was lost): written, and finished.
    fs::remove(journalPath());
    fake::reset();
    fake::setDefaultResult("Inventory_G2", 0xFB);
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", fake::Reply(0x30));
    fake::script("Inventory_G2", field({kEpc1000}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("Inventory_G2", field({kEpc1000}));
    r = run(2, false);
    EXPECT_EQ(steps(), "run writing failed written done ");
    EXPECT_EQ(r.done, 1u);

    // Gone from the field: the serial stays in doubt, and the next tag gets the next one.
    fs::remove(journalPath());
    fake::reset();
    fake::setDefaultResult("Inventory_G2", 0xFB);
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", fake::Reply(0x30));
    fake::script("Inventory_G2", field({}));
    fake::script("Inventory_G2", field({kOtherOld}));
    fake::script("ReadCard_G2", data(kOtherTid));
    fake::script("WriteCard_G2", fake::Reply(0));
    fake::script("ReadCard_G2", data(pcAndEpc(kEpc1001)));
    fake::script("ReadCard_G2", data(kOtherTid));
    fake::script("Inventory_G2", field({}));
    r = run(2, false);
    EXPECT_EQ(steps(), "run writing failed writing written done ");
    EXPECT_EQ(fake::calls("WriteCard_G2").at(1).bytes("writeData"), bytes(kEpc1001));
    EXPECT_EQ(r.unfinished, std::vector<std::uint64_t>{1000});
    EXPECT_FALSE(r.complete());
}

// A run taken up after a kill finishes a tag whose write happened without writing it again,
// and writes one whose write did not.
TEST_F(Commissioning, AResumedTagIsFinishedFromWhatItHolds) {
    for (const bool writeHappened : {true, false}) {
        fs::remove(journalPath());
        {
            std::ofstream j(journalPath());
            j << R"({"time":"t","step":"run","result":"started","template":")" << kTemplate
              << R"(","serial_start":1000,"count":1,"lock":false})"
              << "\n"
              << R"({"time":"t","step":"writing","serial":1000,"epc":")" << kEpc1000
              << R"(","tid":")" << kTid << R"(","result":"started","old_epc":")" << kOld << "\"}\n";
        }
        fake::reset();
        fake::setDefaultResult("Inventory_G2", 0xFB);
        fake::script("Inventory_G2", field({writeHappened ? kEpc1000 : kOld}));
        fake::script("ReadCard_G2", data(kTid));
        if (!writeHappened) {
            fake::script("WriteCard_G2", fake::Reply(0));
        }
        fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("Inventory_G2", field({kEpc1000}));
        const Report r = run(1, false);
        EXPECT_TRUE(r.complete()) << writeHappened;
        EXPECT_EQ(fake::calls("WriteCard_G2").size(), writeHappened ? 0u : 1u);
        EXPECT_EQ(steps(), writeHappened ? "run writing run written done "
                                         : "run writing run released writing written done ");
    }
}

// A serial whose tag left during its write is retired once the doubt timeout ran out: journaled
// with the TID and what is known, never given again, and the run still ends at --count done.
TEST_F(Commissioning, ASerialWhoseTagIsGoneIsRetiredAndTheRunGoesOn) {
    doubtTimeout_ = std::chrono::milliseconds(0);
    fake::script("Inventory_G2", field({kOld}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", fake::Reply(0xFB));
    fake::script("Inventory_G2", field({})); // the look after the failure: gone
    fake::script("Inventory_G2", field({}));
    fake::script("Inventory_G2", field({kOtherOld}));
    fake::script("ReadCard_G2", data(kOtherTid));
    fake::script("WriteCard_G2", fake::Reply(0));
    fake::script("ReadCard_G2", data(pcAndEpc(kEpc1001)));
    fake::script("ReadCard_G2", data(kOtherTid));
    fake::script("Inventory_G2", field({}));
    std::vector<std::string> notes;
    const Report r = run(1, false, &notes);
    EXPECT_EQ(steps(), "run writing failed retired writing written done ");
    EXPECT_TRUE(r.complete()) << "1 of 1 done";
    EXPECT_EQ(r.retired, std::vector<std::uint64_t>{1000});
    EXPECT_TRUE(r.unfinished.empty());
    ASSERT_EQ(done_.size(), 1u);
    EXPECT_EQ(done_[0].serial, 1001u);
    const auto events = [&] {
        std::vector<Event> all;
        std::ifstream in(journalPath());
        for (std::string line; std::getline(in, line);) {
            all.push_back(std::get<Event>(eventFromJsonLine(line)));
        }
        return all;
    }();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[3].tid, kTid);
    EXPECT_EQ(events[3].epc, kEpc1000);
    EXPECT_NE(events[3].result.find("its write began and did not end"), std::string::npos)
        << events[3].result;
    EXPECT_NE(std::ranges::find_if(notes,
                                   [](const std::string& n) {
                                       return n.starts_with(
                                           "serial 1000 retired, never given again");
                                   }),
              notes.end());
    // The journal reads back: the retired serial moved the run's end to 1001.
    const auto tmpl = std::get<vq::gs1::SerialTemplate>(vq::gs1::SerialTemplate::parse(kTemplate));
    const auto back = stateOfJournal(events, {kTemplate, 1000, 1, false, {}}, [&](std::uint64_t s) {
        return vq::proto::toHex(tmpl.epc(s).epc);
    });
    ASSERT_TRUE(std::holds_alternative<RunState>(back)) << std::get<std::string>(back);
    EXPECT_EQ(std::get<RunState>(back).doneCount(), 1u);
}

// --user-data: written into the user bank from word 0 after the read-back, addressed by the new
// EPC, and read back; a user bank that reads back otherwise is no done.
TEST_F(Commissioning, UserDataIsWrittenAndReadBack) {
    userData_ = "00C0FFEE";
    for (const bool readsBack : {true, false}) {
        fs::remove(journalPath());
        fake::reset();
        fake::setDefaultResult("Inventory_G2", 0xFB);
        done_.clear();
        fake::script("Inventory_G2", field({kOld}));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0));
        fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0));
        fake::script("ReadCard_G2", data(readsBack ? "00C0FFEE" : "0000FFEE"));
        fake::script("Inventory_G2", field({}));
        std::vector<std::string> notes;
        const Report r = run(1, false, &notes);
        EXPECT_EQ(r.done, readsBack ? 1u : 0u);
        const auto write = fake::calls("WriteCard_G2").at(1);
        EXPECT_EQ(write.arg("mem"), 3);
        EXPECT_EQ(write.arg("wordPtr"), 0);
        EXPECT_EQ(write.bytes("epc"), bytes(kEpc1000));
        EXPECT_EQ(write.bytes("writeData"), bytes("00C0FFEE"));
        const auto read = fake::calls("ReadCard_G2").at(3);
        EXPECT_EQ(read.arg("mem"), 3);
        EXPECT_EQ(read.arg("num"), 2);
        if (!readsBack) {
            EXPECT_EQ(steps(), "run writing written failed ");
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find("user data failed: it reads back as 0000FFEE"),
                      std::string::npos)
                << notes[0];
        }
    }
}

// --kill-password-file: the kill password goes into words 0-1 of the Reserved bank with the
// access password, before the locks, and must read back with it.
TEST_F(Commissioning, TheKillPasswordIsWrittenBeforeTheLocksAndChecked) {
    killPassword_ = 0xAABBCCDD;
    for (const bool readsBack : {true, false}) {
        fs::remove(journalPath());
        fake::reset();
        fake::setDefaultResult("Inventory_G2", 0xFB);
        fake::script("Inventory_G2", field({kOld}));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0));
        fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0)); // the access password
        fake::script("WriteCard_G2", fake::Reply(0)); // the kill password
        fake::script("ReadCard_G2", fake::Reply(0x05));
        fake::script("ReadCard_G2", data(readsBack ? "AABBCCDD1234ABCD" : "000000001234ABCD"));
        fake::script("Inventory_G2", field({}));
        std::vector<std::string> notes;
        const Report r = run(1, true, &notes);
        EXPECT_EQ(r.done, readsBack ? 1u : 0u);
        const auto kill = fake::calls("WriteCard_G2").at(2);
        EXPECT_EQ(kill.arg("mem"), 0);
        EXPECT_EQ(kill.arg("wordPtr"), 0);
        EXPECT_EQ(kill.bytes("writeData"), bytes("AABBCCDD"));
        EXPECT_EQ(kill.bytes("password"), bytes("1234ABCD"));
        EXPECT_EQ(fake::callNames().at(7), "SetCardProtect_G2") << "the locks come after it";
        if (!readsBack) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find("lock failed: the kill password read back is not the one"),
                      std::string::npos)
                << notes[0];
            EXPECT_EQ(notes[0].find("AABBCCDD"), std::string::npos) << "never shown";
        }
    }
}

// --lock-user and --permalock: the user bank locked with the rest, checked by a write without
// the password; then every field locked for good, checked by a read and writes with it. Each
// check fails the tag when the tag lets it through.
TEST_F(Commissioning, UserAndPermanentLocksAreCheckedByWhatTheTagRefuses) {
    lockUser_ = true;
    permalock_ = true;
    struct Case {
        int userWithout, passwordWith, epcWith, userWith; // answers to the checks
        const char* failure;                              // nullptr: done
    };
    const Case cases[] = {
        {0x05, 0xFC, 0xFC, 0xFC, nullptr},
        {0x00, 0xFC, 0xFC, 0xFC, "its user bank can still be written without the access"},
        {0x05, 0x00, 0xFC, 0xFC, "its access password can still be read with it"},
        {0x05, 0xFC, 0x00, 0xFC, "its EPC bank can still be changed with the access password"},
        {0x05, 0xFC, 0xFC, 0x00, "its user bank can still be changed with the access password"},
    };
    for (const Case& c : cases) {
        fs::remove(journalPath());
        fake::reset();
        fake::setDefaultResult("Inventory_G2", 0xFB);
        fake::script("Inventory_G2", field({kOld}));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0));
        fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
        fake::script("ReadCard_G2", data(kTid));
        fake::script("WriteCard_G2", fake::Reply(0)); // the access password
        fake::script("ReadCard_G2", fake::Reply(0x05));
        fake::script("ReadCard_G2", data("000000001234ABCD"));
        fake::script("ReadCard_G2", data("0000")); // user word 0, written back without it
        fake::script("WriteCard_G2", fake::Reply(c.userWithout));
        fake::script("ReadCard_G2", fake::Reply(c.passwordWith));
        fake::script("ReadCard_G2", data("3034")); // EPC word 2, written back with it
        fake::script("WriteCard_G2", fake::Reply(c.epcWith));
        fake::script("ReadCard_G2", data("0000")); // user word 0, written back with it
        fake::script("WriteCard_G2", fake::Reply(c.userWith));
        fake::script("Inventory_G2", field({}));
        std::vector<std::string> notes;
        const Report r = run(1, true, &notes);
        EXPECT_EQ(r.done, c.failure == nullptr ? 1u : 0u) << (c.failure ? c.failure : "done");
        if (c.failure != nullptr) {
            ASSERT_FALSE(notes.empty());
            EXPECT_NE(notes[0].find(std::string("lock failed: ") + c.failure), std::string::npos)
                << notes[0];
            continue;
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> locks;
        for (const auto& call : fake::calls("SetCardProtect_G2")) {
            locks.emplace_back(call.arg("area"), call.arg("level"));
        }
        EXPECT_EQ(locks, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                             {1, 2}, {0, 2}, {2, 2}, {4, 2}, {1, 3}, {0, 3}, {2, 3}, {4, 3}}));
        const auto writes = fake::calls("WriteCard_G2");
        ASSERT_EQ(writes.size(), 5u);
        EXPECT_EQ(writes[2].arg("mem"), 3);
        EXPECT_EQ(writes[2].bytes("password"), bytes("00000000"));
        EXPECT_EQ(writes[3].arg("mem"), 1);
        EXPECT_EQ(writes[3].arg("wordPtr"), 2);
        EXPECT_EQ(writes[3].bytes("writeData"), bytes("3034")) << "what it held: no change";
        EXPECT_EQ(writes[4].bytes("password"), bytes("1234ABCD"));
    }
}

// An EPC of another length: the PC word goes with it in the same request, its length set, the
// user memory indicator kept, the numbering toggle cleared.
TEST_F(Commissioning, AnotherLengthWritesThePcWordWithTheEpc) {
    const std::string oldEpc = "E2806894AABBCCDD";
    fake::script("Inventory_G2", field({oldEpc}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("ReadCard_G2", data("2500"));
    fake::script("WriteCard_G2", fake::Reply(0));
    fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("Inventory_G2", field({kEpc1000}));
    EXPECT_TRUE(run(1, false).complete());
    const auto pcRead = fake::calls("ReadCard_G2").at(1);
    EXPECT_EQ(pcRead.arg("mem"), 1);
    EXPECT_EQ(pcRead.arg("wordPtr"), 1);
    EXPECT_EQ(pcRead.arg("num"), 1);
    const auto write = fake::calls("WriteCard_G2").at(0);
    EXPECT_EQ(write.arg("wordPtr"), 1);
    EXPECT_EQ(write.bytes("epc"), bytes(oldEpc));
    EXPECT_EQ(write.bytes("writeData"), bytes("3400" + std::string(kEpc1000)));
}

// Only blank tags (no GS1 EPC) are written unless --overwrite: a tag with an EPC of the
// template's scheme and company prefix is named once as commissioned already, any other GS1
// EPC once too, and both are counted.
TEST_F(Commissioning, ATagHoldingAGs1EpcIsWrittenOnlyWithOverwrite) {
    const std::string ownItem = "3034257BF7194E4000000005"; // sgtin 0614141.812345.5
    // The same company's other item is its own; an SSCC is another GS1 EPC.
    const std::string otherItem = "3034257BF7194E8000000005"; // sgtin 0614141.812346.5
    const std::string sscc = "3134257BF43B9ACA2A000000";      // sscc 0614141.1000000042
    const std::string otherTid = "E2806894200011112222AAAA";
    for (int round = 0; round < 2; ++round) { // each stays in the field for two rounds
        fake::script("Inventory_G2", field({ownItem}));
    }
    fake::script("ReadCard_G2", data(kTid));
    fake::script("Inventory_G2", field({}));
    fake::script("Inventory_G2", field({otherItem}));
    fake::script("ReadCard_G2", data(otherTid));
    fake::script("Inventory_G2", field({sscc}));
    fake::script("ReadCard_G2", data(kOtherTid));
    fake::script("Inventory_G2", field({}));
    std::vector<std::string> notes;
    const Report r = run(2, false, &notes);
    EXPECT_EQ(fake::calls("WriteCard_G2").size(), 0u);
    EXPECT_EQ(r.alreadyCommissioned, 2u);
    EXPECT_EQ(r.otherGs1, 1u);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "already commissioned: urn:epc:id:sgtin:0614141.812345.5 (tag " +
                             std::string(kTid) + "): left alone; --overwrite writes it",
                         "already commissioned: urn:epc:id:sgtin:0614141.812346.5 (tag " +
                             otherTid + "): left alone; --overwrite writes it",
                         "tag " + std::string(kOtherTid) +
                             " holds the GS1 EPC urn:epc:id:sscc:0614141.1000000042: left alone; "
                             "--overwrite writes it"}));
    EXPECT_EQ(steps(), "run ");

    fs::remove(journalPath());
    fake::reset();
    fake::setDefaultResult("Inventory_G2", 0xFB);
    fake::script("Inventory_G2", field({ownItem}));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("WriteCard_G2", fake::Reply(0));
    fake::script("ReadCard_G2", data(pcAndEpc(kEpc1000)));
    fake::script("ReadCard_G2", data(kTid));
    fake::script("Inventory_G2", field({}));
    EXPECT_EQ(run(2, false, nullptr, true).done, 1u) << "--overwrite writes it";
    EXPECT_EQ(fake::calls("WriteCard_G2").at(0).bytes("epc"), bytes(ownItem));
}

TEST_F(Commissioning, SeveralTagsInTheFieldAreSaidOnceAndNothingIsWritten) {
    for (int round = 0; round < 3; ++round) {
        fake::script("Inventory_G2", field({kOld, kOtherOld}));
    }
    std::vector<std::string> notes;
    run(5, false, &notes);
    EXPECT_EQ(notes, std::vector<std::string>{
                         "2 tags in the field: waiting for one alone, writing nothing"});
    EXPECT_EQ(fake::callNames(),
              (std::vector<std::string>{"Inventory_G2", "Inventory_G2", "Inventory_G2"}));
    EXPECT_EQ(steps(), "run ");
}

} // namespace
