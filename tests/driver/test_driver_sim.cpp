// The driver against the simulator over a real pty: every implemented operation end to end and
// the port-level errors.
#include "UHFReader_DLL_Head.h"
#include "api_calls.h"
#include "driver_fixtures.h"
#include "vq_uhf_ext.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glob.h>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using vq::test::lastError;
using vq::test::SimProcess;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A reader at address 05 with version 2.7, EU band channels 2..9, power 20, scan time 1 s, and
// two tags with known memory.
const char* kScenario = R"({
  "reader": {"address": 5, "version": [2, 7], "band": 4, "min_channel": 2, "max_channel": 9,
             "power": 20, "scan_time": 10, "baud": 5},
  "gen2": [
    {"epc": "300833B2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5"},
    {"epc": "3034257BF400B7800004CB2F", "tid": "E2003412013A02000D5E6F71",
     "user": "00112233445566778899AABBCCDDEEFF"}
  ]
})";

// One GetReaderInformation call: its return code and the values it filled in. result starts at -1,
// which is none of the codes these tests expect, so an Info that was not filled cannot be taken
// for a good answer.
struct Info {
    std::int32_t result = -1;
    std::uint8_t adr = 0xFF, version[2] = {}, type = 0, protocols = 0, maxFre = 0, minFre = 0,
                 power = 0, scanTime = 0;
};

Info getInfo(std::int32_t handle, std::uint8_t adr = 0xFF) {
    Info i;
    i.adr = adr;
    i.result = GetReaderInformation(&i.adr, i.version, &i.type, &i.protocols, &i.maxFre, &i.minFre,
                                    &i.power, &i.scanTime, handle);
    return i;
}

class ReaderSim : public vq::test::SimTest {
protected:
    // Hides the base class overload so that every test of this fixture runs on kScenario. args are
    // further simulator options. With open set to false the port is left unopened and handle_
    // unset, for tests that check the open call itself or expect a plain open to fail.
    void startSim(std::vector<std::string> args = {}, bool open = true) {
        SimTest::startSim(kScenario, std::move(args), open);
    }
};

} // namespace

TEST(DriverPorts, ArgumentErrorsWithoutAnyPortOpen) {
    const std::string registry = vq::test::freshRegistryDir();
    std::uint8_t adr = 0xFF;
    for (std::int32_t port : {0, -1, 100}) {
        // Starts at a plausible value, so that the -1 below proves that a refused open writes the
        // handle and does not leave the caller with an old number.
        std::int32_t handle = 7;
        EXPECT_EQ(OpenComPort(port, &adr, 5, &handle), 0x38) << port;
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(CloseSpecComPort(port), 0x38) << port;
    }
    // A number in range that nobody holds: nothing to open, nothing to close.
    std::int32_t handle = 7;
    EXPECT_EQ(OpenComPort(75, &adr, 5, &handle), 0x30);
    EXPECT_EQ(handle, -1);
    EXPECT_NE(lastError().find("COM75"), std::string::npos) << lastError();
    EXPECT_EQ(CloseSpecComPort(75), 0x37);

    // Every operation on a handle that is not open.
    for (const auto& op : vq::test::readerOperations()) {
        // Below the range, zero, in range but not open, and above the range. All give 0x37 here,
        // whereas CloseSpecComPort tells the cases apart: 0x38 for a number out of range, 0x37 for
        // one that is merely not open.
        for (std::int32_t h : {-1, 0, 12, 100}) {
            std::int32_t err = -1;
            EXPECT_EQ(op.call(h, -1, err), 0x37) << op.name << " handle " << h;
            // err went in as -1 and must come out so: it carries a tag's own error code, and here
            // no tag was ever asked.
            EXPECT_EQ(err, -1) << op.name;
        }
    }
    std::filesystem::remove_all(registry);
}

TEST_F(ReaderSim, OpenInformationAndClose) {
    startSim();
    const Info i = getInfo(handle_);
    ASSERT_EQ(i.result, 0) << lastError();
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(i.adr, 0x05);
    EXPECT_EQ(i.version[0], 2);
    EXPECT_EQ(i.version[1], 7);
    EXPECT_EQ(i.type, 8);
    EXPECT_EQ(i.protocols, 0x03);
    EXPECT_EQ(i.maxFre, 0x49); // EU band (code 4 = 01 00): high bits 01, channel 9
    EXPECT_EQ(i.minFre, 0x02); // low bits 00, channel 2
    EXPECT_EQ(i.power, 20);
    EXPECT_EQ(i.scanTime, 10);

    // Opening again keeps the caller's handle valid.
    std::uint8_t adr = 0xFF;
    // Result 0x35 still fills in the handle, unlike the other failures of OpenComPort in these
    // tests, which set it to -1. A caller that opens twice can therefore go on with what it got.
    // AutoOpenComPort differs: with 0x35 it returns handle -1.
    std::int32_t again = -1;
    EXPECT_EQ(OpenComPort(sim_->com(), &adr, 5, &again), 0x35);
    EXPECT_EQ(again, sim_->com());

    EXPECT_EQ(CloseSpecComPort(handle_), 0);
    EXPECT_EQ(getInfo(handle_).result, 0x37);
    // A second close is an error, not a silent success: the first one already gave the handle up.
    EXPECT_EQ(CloseSpecComPort(handle_), 0x37);
    handle_ = -1;

    // The port is free again, for this process and for others.
    ASSERT_EQ(OpenComPort(sim_->com(), &adr, 5, &handle_), 0) << lastError();
}

TEST_F(ReaderSim, ParametersAreWrittenAndReadBack) {
    startSim();
    std::uint8_t adr = 0x05;
    std::uint8_t newAdr = 0x31;
    // The call rewrites adr to the new address, and the calls below pass the same variable on.
    // With the old 0x05 still in it they would get no answer.
    ASSERT_EQ(WriteComAdr(&adr, &newAdr, handle_), 0) << lastError();
    EXPECT_EQ(adr, 0x31) << "the answer comes from the new address";
    ASSERT_EQ(SetPowerDbm(&adr, 27, handle_), 0) << lastError();
    // Same bit layout as in the information answer: 0x31 is 00 110001, high band bits 00 and
    // channel 49; 0x84 is 10 000100, low band bits 10 and channel 4. Together the band code is
    // 0010, that is 2.
    std::uint8_t maxFre = 0x31, minFre = 0x84; // US band, channels 4..49
    ASSERT_EQ(Writedfre(&adr, &maxFre, &minFre, handle_), 0) << lastError();
    std::uint8_t scan = 3;
    ASSERT_EQ(WriteScanTime(&adr, &scan, handle_), 0) << lastError();

    const Info i = getInfo(handle_, 0x31);
    ASSERT_EQ(i.result, 0) << lastError();
    EXPECT_EQ(i.adr, 0x31);
    EXPECT_EQ(i.power, 27);
    EXPECT_EQ(i.maxFre, 0x31);
    EXPECT_EQ(i.minFre, 0x84);
    EXPECT_EQ(i.scanTime, 3);

    // The old address gets no answer; the reader's own refusals come through as they are.
    EXPECT_EQ(getInfo(handle_, 0x05).result, 0x30);
    // 27 was accepted above and 31 is refused; likewise scan time 3 is accepted and 2 is not. The
    // last check reads the scan time back to show that the refused write left the 3 in place.
    EXPECT_EQ(SetPowerDbm(&adr, 31, handle_), 0xFF);
    scan = 2;
    EXPECT_EQ(WriteScanTime(&adr, &scan, handle_), 0xFF);
    EXPECT_EQ(getInfo(handle_, 0x31).scanTime, 3);
}

TEST_F(ReaderSim, WritebaudThenCallsAtTheNewRate) {
    startSim();
    std::uint8_t adr = 0xFF, code = 6;
    // The reader changes its rate and the driver's open port must follow. The next call uses the
    // same handle without a re-open, so it succeeds only if both ends switched.
    ASSERT_EQ(Writebaud(&adr, &code, handle_), 0) << lastError();
    EXPECT_EQ(getInfo(handle_).result, 0) << lastError();
    ASSERT_EQ(CloseSpecComPort(handle_), 0);
    handle_ = -1;

    // The reader now listens at 115200 bit/s only: the tool's baud search finds it there.
    std::int32_t r = -1;
    // The old rate comes first and must fail, then the new one must succeed, which also shows that
    // a failed open leaves the port free for the next try. adr is set back to 0xFF in each round,
    // since the open call can write to it. After the loop r holds the result for code 6.
    for (std::uint8_t c : {5, 6}) {
        adr = 0xFF;
        r = OpenComPort(sim_->com(), &adr, c, &handle_);
        if (c == 5) {
            EXPECT_EQ(r, 0x30);
            EXPECT_EQ(handle_, -1);
            EXPECT_NE(lastError().find("no reader answers"), std::string::npos) << lastError();
        }
    }
    EXPECT_EQ(r, 0) << lastError();
}

TEST_F(ReaderSim, PortHeldByAnotherProcess) {
    startSim({}, false);
    // ready brings the child's verdict to the parent. release carries no data: the child blocks on
    // reading it and goes on once the parent closes its write end, so the child holds the port
    // exactly as long as the parent needs.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child first closes its own copy of the write end of release; with that copy open, its
    // read would never see the end of the pipe and the child would hang. It leaves through _exit,
    // so neither the destructors of the copied fixture nor the rest of the test run in the child.
    if (child == 0) {
        ::close(release[1]);
        std::uint8_t adr = 0xFF;
        std::int32_t h = -1;
        const char verdict = OpenComPort(sim_->com(), &adr, 5, &h) == 0 ? 'y' : 'n';
        ::write(ready[1], &verdict, 1);
        char c;
        ::read(release[0], &c, 1);
        ::_exit(0);
    }
    ::close(release[0]);
    ::close(ready[1]);
    char verdict = 0;
    // The parent has closed its copy of ready[1] by now, so a child that dies before it writes
    // makes this read return 0 and the test fail, where it would otherwise block for good.
    ASSERT_EQ(::read(ready[0], &verdict, 1), 1);
    ASSERT_EQ(verdict, 'y');

    std::uint8_t adr = 0xFF;
    EXPECT_EQ(OpenComPort(sim_->com(), &adr, 5, &handle_), 0x30);
    EXPECT_EQ(handle_, -1);
    EXPECT_NE(lastError().find("in use by another process"), std::string::npos) << lastError();
    std::int32_t port = 0;
    EXPECT_EQ(AutoOpenComPort(&port, &adr, 5, &handle_), 0x30) << "AUTO must skip it";
    EXPECT_EQ(port, -1);

    ::close(release[1]);
    // Waiting for the child's end matters: its descriptors are surely closed only then, and the
    // open below must find the port free.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    EXPECT_EQ(OpenComPort(sim_->com(), &adr, 5, &handle_), 0) << lastError();
}

TEST_F(ReaderSim, WrongBaudGetsNoAnswer) {
    startSim({"--baud", "2"}, false);
    std::uint8_t adr = 0xFF;
    EXPECT_EQ(OpenComPort(sim_->com(), &adr, 5, &handle_), 0x30);
    EXPECT_EQ(handle_, -1);
    // Same simulator and same port, now at the rate it was started with. This shows that the rate
    // alone caused the failure above and that the failed open did not keep the port.
    EXPECT_EQ(OpenComPort(sim_->com(), &adr, 2, &handle_), 0) << lastError();
}

TEST_F(ReaderSim, AutoOpenFindsTheSimulator) {
    glob_t g{};
    // glob returns 0 only when something matched. GLOB_BRACE makes one pattern cover both the
    // ttyUSB and the ttyACM names.
    const bool usbPresent = ::glob("/dev/tty{USB,ACM}[0-9]*", GLOB_BRACE, nullptr, &g) == 0;
    ::globfree(&g);
    if (usbPresent) {
        GTEST_SKIP() << "a USB serial device is attached; AUTO would probe it first";
    }
    startSim({}, false);
    std::int32_t port = -1;
    std::uint8_t adr = 0xFF;
    ASSERT_EQ(AutoOpenComPort(&port, &adr, 5, &handle_), 0) << lastError();
    EXPECT_EQ(port, sim_->com());
    EXPECT_EQ(handle_, sim_->com());
    EXPECT_EQ(adr, 0x05);
    // Already open here: AUTO does not take it twice, and says that it is open already.
    std::int32_t handle2 = 0;
    EXPECT_EQ(AutoOpenComPort(&port, &adr, 5, &handle2), 0x35);
    EXPECT_EQ(handle2, -1);
    EXPECT_NE(lastError().find("already open"), std::string::npos) << lastError();
}

TEST_F(ReaderSim, InventoryOfFiftyTags) {
    startSim({"--tags", "50", "--seed", "1"});
    // One byte more than the 5001 that the other tests hand over. The extra byte keeps its 0xEE
    // unless the driver writes past the size a caller provides, which the last line of the test
    // checks.
    Bytes list(5001 + 1, 0xEE);
    std::int32_t total = 0, count = 0;
    std::uint8_t adr = 0xFF;
    ASSERT_EQ(Inventory_G2(&adr, list.data(), &total, &count, handle_), 0x01) << lastError();
    EXPECT_EQ(count, 50);
    // Each record is one length byte and a 12-byte EPC, 13 bytes in all, so 50 tags fill 650
    // bytes.
    EXPECT_EQ(total, 50 * 13);
    // A set, so that a tag reported twice shows up as fewer than 50 entries although count and
    // total look right. The loop steps from length byte to length byte, at 0, 13, 26 and so on up
    // to 637.
    std::set<Bytes> epcs;
    for (std::int32_t p = 0; p < total; p += 1 + list[p]) {
        ASSERT_EQ(list[p], 12);
        epcs.insert(Bytes(list.begin() + p + 1, list.begin() + p + 13));
    }
    EXPECT_EQ(epcs.size(), 50u);
    EXPECT_EQ(list[5001], 0xEE);
}

TEST_F(ReaderSim, ReadTagMemory) {
    startSim({"--fixed-order"}); // the first record is then the first demo tag
    Bytes list(5001);
    std::int32_t total = 0, count = 0;
    std::uint8_t adr = 0xFF;
    ASSERT_EQ(Inventory_G2(&adr, list.data(), &total, &count, handle_), 0x01) << lastError();
    ASSERT_EQ(count, 2);
    ASSERT_EQ(list[0], 12);
    Bytes epc(list.begin() + 1, list.begin() + 13);

    std::uint8_t pwd[4] = {};
    Bytes data(240, 0);
    std::int32_t err = -1;
    ASSERT_EQ(ReadCard_G2(&adr, epc.data(), 2, 0, 6, pwd, 0, 0, 0, data.data(), 12, &err, handle_),
              0)
        << lastError();
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 12),
              (Bytes{0xE2, 0x80, 0x11, 0x05, 0x20, 0x00, 0x74, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5}));
    // err is written only when a tag reports an error code of its own, so after a success it still
    // has the value it went in with.
    EXPECT_EQ(err, -1);

    // The second tag's user memory, chosen by a mask over its last two EPC bytes.
    Bytes second = {0x30, 0x34, 0x25, 0x7B, 0xF4, 0x00, 0xB7, 0x80, 0x00, 0x04, 0xCB, 0x2F};
    ASSERT_EQ(
        ReadCard_G2(&adr, second.data(), 3, 1, 2, pwd, 10, 2, 1, data.data(), 12, &err, handle_), 0)
        << lastError();
    // Reading starts at word 1 and takes two words, which are bytes 2 to 5 of 00 11 22 33 44 55.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0x22, 0x33, 0x44, 0x55}));

    // Past the end of the TID bank: the tag's own error code.
    EXPECT_EQ(
        ReadCard_G2(&adr, epc.data(), 2, 200, 4, pwd, 0, 0, 0, data.data(), 12, &err, handle_),
        0xFC);
    EXPECT_EQ(err, 0x03);

    // No such tag.
    err = -1;
    // Turns the last EPC byte from 01 into FE, which neither tag has. Result 0xFB means that no
    // tag answered, so there is no tag error either and err stays -1.
    epc[11] ^= 0xFF;
    EXPECT_EQ(ReadCard_G2(&adr, epc.data(), 2, 0, 6, pwd, 0, 0, 0, data.data(), 12, &err, handle_),
              0xFB);
    EXPECT_EQ(err, -1);
}

TEST_F(ReaderSim, SimulatorKilledMidSession) {
    startSim();
    ASSERT_EQ(getInfo(handle_).result, 0);
    sim_->stop(SIGKILL);
    const Info i = getInfo(handle_);
    EXPECT_EQ(i.result, 0x30);
    EXPECT_NE(lastError().find("lost"), std::string::npos) << lastError();
    Bytes list(5001);
    std::int32_t total = 0, count = 0;
    std::uint8_t adr = 0xFF;
    EXPECT_EQ(Inventory_G2(&adr, list.data(), &total, &count, handle_), 0x30);
    EXPECT_NE(lastError().find("lost"), std::string::npos) << lastError();
    // A handle whose device is gone still counts as open and has to be closed; the close succeeds
    // although the other end is dead.
    EXPECT_EQ(CloseSpecComPort(handle_), 0);
    handle_ = -1;
}

TEST_F(ReaderSim, PoorLineNeverPassesForSuccess) {
    // Half the answers corrupted, cut short, late or missing: every call either succeeds with
    // the true values or fails with a transport code, and late answers never leak into the next
    // call.
    startSim({"--fault-rate", "0.5", "--seed", "7"}, false);
    std::uint8_t adr = 0xFF;
    // The open talks to the reader as well, so on this line it can fail like any other call. A
    // failed try leaves handle_ negative, which keeps the loop going for at most 20 tries.
    for (int attempt = 0; attempt < 20 && handle_ < 0; ++attempt) {
        OpenComPort(sim_->com(), &adr, 5, &handle_);
    }
    ASSERT_GT(handle_, 0) << lastError();
    std::map<std::int32_t, int> seen;
    for (int n = 0; n < 30; ++n) {
        const Info i = getInfo(handle_);
        ++seen[i.result];
        if (i.result == 0) {
            EXPECT_EQ(i.version[1], 7);
            EXPECT_EQ(i.power, 20);
        } else {
            EXPECT_TRUE(i.result == 0x30 || i.result == 0x31) << i.result;
        }
    }
    // Both kinds of result must have occurred. Without these two checks a run in which no fault
    // happened, or in which no call succeeded, would pass without testing anything.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[0x30] + seen[0x31], 0);
}

TEST_F(ReaderSim, TraceRecordsEveryFrameWithItsMeaning) {
    startSim();
    // The process number in the name keeps test processes that run at the same time out of each
    // other's file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("vq-trace-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(file);
    ASSERT_EQ(VqUhf_SetTraceFile(file.c_str()), 0) << lastError();
    ASSERT_EQ(getInfo(handle_, 0x05).result, 0);
    std::uint8_t adr = 0x05, epc[12] = {}, pwd[4] = {}, data[12];
    std::int32_t err = -1;
    EXPECT_EQ(ReadCard_G2(&adr, epc, 2, 0, 6, pwd, 0, 0, 0, data, 12, &err, handle_), 0xFB);
    ASSERT_EQ(VqUhf_SetTraceFile(nullptr), 0);
    EXPECT_EQ(getInfo(handle_, 0x05).result, 0) << "nothing more is traced";

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    // Two calls were traced, each with one request and one answer. A fifth line would mean that
    // the call after VqUhf_SetTraceFile(nullptr) was still recorded.
    ASSERT_EQ(lines.size(), 4u);
    const std::string com = " COM" + std::to_string(handle_) + " ";
    const std::vector<std::vector<std::string>> want = {
        {com, "-> A505", "GetInfo adr 0x05 seq"},
        {com, "<- 5A0E05", "GetInfo adr 0x05 seq", "status 0x00 done"},
        {com, "-> A5", "G2Read adr 0x05"},
        {com, "<- 5A", "G2Read", "status 0xFB no tag"},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        // A time such as YYYY-MM-DDTHH:MM:SS.ffffffZ has its first dash at index 4 and the Z at
        // index 26. The length is tested first so that the two index accesses stay inside the
        // line.
        EXPECT_EQ(lines[i].size() > 27 && lines[i][4] == '-' && lines[i][26] == 'Z', true)
            << "UTC time first: " << lines[i];
        for (const auto& part : want[i]) {
            EXPECT_NE(lines[i].find(part), std::string::npos) << part << " in " << lines[i];
        }
    }
    std::filesystem::remove(file);
    // Three ways to fail: the directory does not exist, the device opens but refuses every write
    // for lack of space, and the path is a directory. The second is caught only by a driver that
    // writes to the file before it reports success.
    for (const char* bad : {"/nonexistent-dir/trace.log", "/dev/full", "/tmp"}) {
        EXPECT_EQ(VqUhf_SetTraceFile(bad), 0xFF) << bad;
        EXPECT_NE(lastError().find(bad), std::string::npos) << lastError();
    }
    EXPECT_STREQ(VqUhf_TraceProblem(), "") << "a refused SetTraceFile answers for itself";
}
