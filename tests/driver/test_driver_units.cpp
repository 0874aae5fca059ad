// The driver's inner parts that need no device: inventory assembly, target arguments, COM mapping.
#include "driver/api_support.h"
#include "driver/com_registry.h"
#include "driver/inventory_assembler.h"
#include "driver/port_map.h"
#include "driver/port_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vq::drv;
using vq::proto::kInventoryListSize;
using Bytes = std::vector<std::uint8_t>;

namespace {

using Take = InventoryAssembler::Take;

// A frame DATA with its index and the given EPC lengths, record bytes numbered from first.
Bytes recordsFrame(std::uint8_t index, const std::vector<std::uint8_t>& lengths,
                   std::uint8_t first = 1) {
    Bytes d{index, static_cast<std::uint8_t>(lengths.size())};
    for (std::uint8_t len : lengths) {
        d.push_back(len);
        for (std::uint8_t i = 0; i < len; ++i) {
            d.push_back(first++);
        }
    }
    return d;
}

} // namespace

TEST(InventoryAssembler, RefusesFramesThatContradictTheirCountOrComeOutOfOrder) {
    const std::vector<std::pair<Bytes, Take>> bad = {
        {{}, Take::Malformed},                    // no index at all
        {{0}, Take::Malformed},                   // no count
        {{0, 2, 1, 0xAA}, Take::Malformed},       // count 2, one record
        {{0, 1, 3, 0xAA, 0xBB}, Take::Malformed}, // record runs past the frame
        {{0, 1, 1, 0xAA, 0xBB}, Take::Malformed}, // a byte left over
        {{0, 0, 0x00}, Take::Malformed},          // no records but a trailing byte
        {{1, 1, 1, 0xAA}, Take::OutOfOrder},      // the first frame is missing
    };
    for (const auto& [frame, why] : bad) {
        std::vector<std::uint8_t> out(kInventoryListSize, 0xEE);
        InventoryAssembler a(out, 0);
        EXPECT_EQ(a.addFrame(frame), why) << ::testing::PrintToString(frame);
        EXPECT_EQ(a.totalLength(), 0u);
        EXPECT_EQ(a.records(), 0u);
        EXPECT_EQ(a.nextIndex(), 0);
        EXPECT_EQ(out[0], 0xEE) << "a refused frame must not be copied in part";
    }
}

TEST(InventoryAssembler, JoinsFramesBackToBack) {
    std::vector<std::uint8_t> out(kInventoryListSize);
    InventoryAssembler a(out, 0);
    ASSERT_EQ(a.addFrame(recordsFrame(0, {2, 0}, 0x10)), Take::Ok);
    ASSERT_EQ(a.addFrame(recordsFrame(1, {})), Take::Ok); // a frame may hold no record
    EXPECT_EQ(a.addFrame(recordsFrame(3, {1})), Take::OutOfOrder) << "frame 2 went missing";
    ASSERT_EQ(a.addFrame(recordsFrame(2, {3}, 0x20)), Take::Ok);
    EXPECT_EQ(a.records(), 3u);
    ASSERT_EQ(a.totalLength(), 8u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{2, 0x10, 0x11, 0, 3, 0x20, 0x21, 0x22}));
    EXPECT_FALSE(a.overflowed());
}

TEST(InventoryAssembler, DropsWholeRecordsThatNoLongerFitAndKeepsOrder) {
    // 384 records of 13 bytes fill 4992 of 5001 bytes; the 385th does not fit, nor does a
    // small one after it (it would break the order of the answer).
    std::vector<std::uint8_t> out(kInventoryListSize + 16, 0xEE);
    InventoryAssembler a(std::span(out.data(), kInventoryListSize), 0);
    std::uint8_t index = 0;
    for (std::size_t fed = 0; fed < 400; fed += 19) {
        ASSERT_EQ(a.addFrame(recordsFrame(index++, std::vector<std::uint8_t>(19, 12))), Take::Ok);
    }
    ASSERT_EQ(a.addFrame(recordsFrame(index, {2})), Take::Ok);
    EXPECT_TRUE(a.overflowed());
    EXPECT_EQ(a.records(), 384u);
    EXPECT_EQ(a.totalLength(), 384u * 13);
    for (std::size_t i = kInventoryListSize; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0xEE) << "wrote past the list at " << i;
    }
}

TEST(InventoryAssembler, TakesIso6bIdsOfEightBytes) {
    std::vector<std::uint8_t> out(16, 0xEE);
    InventoryAssembler a(out, 8);
    EXPECT_EQ(a.addFrame(Bytes{0, 1, 1, 2, 3}), Take::Malformed); // an ID cut short
    ASSERT_EQ(a.addFrame(Bytes{0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
              Take::Ok);
    ASSERT_EQ(a.addFrame(Bytes{1, 1, 9, 9, 9, 9, 9, 9, 9, 9}), Take::Ok);
    EXPECT_EQ(a.records(), 2u);
    EXPECT_TRUE(a.overflowed());
    EXPECT_EQ(out[15], 16);
}

TEST(TargetArguments, RefusedBeforeTheEpcBytesAreCopied) {
    const std::uint8_t epc[64] = {1, 2, 3, 4};
    vq::proto::G2Target target;
    EXPECT_EQ(makeTarget({nullptr, 4, 0, 0, 0}, target), "no EPC bytes given");
    EXPECT_TRUE(makeTarget({epc, 63, 0, 0, 0}, target)); // would read past a 62-byte EPC
    EXPECT_TRUE(target.epc.empty());
    EXPECT_TRUE(makeTarget({epc, 12, 10, 3, 1}, target)); // mask past the EPC end
    EXPECT_FALSE(makeTarget({nullptr, 0, 5, 5, 0}, target)) << "mask unused with flag 0";
    EXPECT_FALSE(makeTarget({epc, 4, 1, 2, 1}, target));
    EXPECT_EQ(target, (vq::proto::G2Target{{1, 2, 3, 4}, 1, 1, 2}));
}

TEST(PortMap, FixedRanges) {
    struct Case {
        int com;
        const char* device; // nullptr: none
    };
    const Case cases[] = {
        {0, nullptr},          {1, "/dev/ttyUSB0"}, {32, "/dev/ttyUSB31"}, {33, "/dev/ttyACM0"},
        {48, "/dev/ttyACM15"}, {49, "/dev/ttyS0"},  {60, "/dev/ttyS11"},   {61, nullptr},
        {99, nullptr},         {100, nullptr},      {-1, nullptr},
    };
    for (const Case& c : cases) {
        const auto e = vq::ports::fixedDevice(c.com);
        if (!c.device) {
            EXPECT_FALSE(e) << c.com;
            continue;
        }
        ASSERT_TRUE(e) << c.com;
        EXPECT_EQ(e->device, c.device);
    }
    EXPECT_FALSE(vq::ports::probedAutomatically(*vq::ports::fixedDevice(49)));
    EXPECT_TRUE(vq::ports::probedAutomatically(*vq::ports::fixedDevice(33)));
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vq-map-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir_ = pattern;
        ::setenv("VQ_UHF_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        for (int com : vq::ports::registeredComs()) {
            vq::ports::unregisterDevice(com);
        }
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(RegistryTest, RegistryEntryWinsOverTheFixedRange) {
    ASSERT_EQ(vq::ports::registerDevice("/dev/null", 3), 3);
    const auto e = vq::ports::resolveCom(3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->device, "/dev/null");
    EXPECT_EQ(e->origin, vq::ports::Origin::Registry);
    vq::ports::unregisterDevice(3);
    EXPECT_EQ(vq::ports::resolveCom(3)->device, "/dev/ttyUSB2");
}

TEST_F(RegistryTest, NumberKeepsTheDeviceOfItsFirstOpen) {
    PortTable& table = PortTable::instance();
    // COM5 was opened as the USB adapter; a link registered later does not move it.
    table.remember(*vq::ports::fixedDevice(5));
    ASSERT_EQ(vq::ports::registerDevice("/dev/null", 5), 5);
    EXPECT_EQ(table.resolve(5)->device, "/dev/ttyUSB4");

    // A registry number follows its registry entry while one is live, and keeps its last
    // device once the entry is gone.
    ASSERT_EQ(vq::ports::registerDevice("/dev/zero", 70), 70);
    table.remember(*vq::ports::resolveCom(70));
    vq::ports::unregisterDevice(70);
    EXPECT_EQ(table.resolve(70)->device, "/dev/zero");
    ASSERT_EQ(vq::ports::registerDevice("/dev/full", 70), 70);
    EXPECT_EQ(table.resolve(70)->device, "/dev/full");
}

// The registry decides where a port's traffic goes, passwords included: a directory another
// user made or may write, and a link another user made, are refused, for lookups, for `auto`
// (registeredComs) and for registering. Another user is simulated by giving the directory or a
// link to another uid, which needs root (as the tests run in CI).
TEST_F(RegistryTest, AnotherUsersDirectoryOrLinkIsRefused) {
    const std::string entry = dir_ + "/COM61";
    struct Case {
        const char* what;
        mode_t mode;
        uid_t dirOwner;
        const char* foreignLink; // made by another uid, relative to dir_
        const char* expected;    // in the refusal; nullptr: the entry is used
    };
    const uid_t me = ::getuid();
    const uid_t other = me + 4242;
    const Case cases[] = {
        {"sound", 0700, me, nullptr, nullptr},
        {"readable by all", 0755, me, nullptr, nullptr},
        {"writable by others", 0777, me, nullptr, "group or others may write it (mode 0777"},
        {"writable by group", 0770, me, nullptr, "group or others may write it"},
        {"another user's", 0700, other, nullptr, "belongs to uid"},
        {"foreign device link", 0700, me, "/COM61", "COM61 is refused: it was made by uid"},
        {"foreign owner link", 0700, me, "/COM61.owner", "COM61.owner is refused"},
        {"foreign serial link", 0700, me, "/COM61.serial", "COM61.serial is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir_.c_str(), me, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(vq::ports::registerDevice("/dev/null", 61, nullptr, "SER1"), 61);
        if ((c.dirOwner != me || c.foreignLink) && me != 0) {
            GTEST_SKIP() << "giving files to another uid needs root";
        }
        if (c.foreignLink) {
            ASSERT_EQ(::lchown((dir_ + c.foreignLink).c_str(), other, static_cast<gid_t>(-1)), 0);
        }
        ASSERT_EQ(::chmod(dir_.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(dir_.c_str(), c.dirOwner, static_cast<gid_t>(-1)), 0);

        const auto problem = vq::ports::entryProblem(61);
        const auto device = vq::ports::registeredDevice(61);
        if (!c.expected) {
            EXPECT_FALSE(problem) << *problem;
            EXPECT_EQ(device, "/dev/null");
            EXPECT_EQ(vq::ports::registeredSerial(61), "SER1");
            EXPECT_EQ(vq::ports::registeredComs(), std::vector<int>{61});
            EXPECT_TRUE(vq::ports::registryProblems().empty());
        } else {
            ASSERT_TRUE(problem);
            EXPECT_NE(problem->find(c.expected), std::string::npos) << *problem;
            EXPECT_FALSE(device);
            EXPECT_FALSE(vq::ports::registeredSerial(61));
            EXPECT_TRUE(vq::ports::registeredComs().empty());
            EXPECT_EQ(vq::ports::registryProblems(), std::vector<std::string>{*problem});
            EXPECT_EQ(vq::ports::resolveCom(61), std::nullopt);
        }
        // Nothing registers into a refused directory.
        std::string error;
        const auto com = vq::ports::registerDevice("/dev/zero", 0, &error);
        if (vq::ports::registryProblem()) {
            EXPECT_FALSE(com);
            EXPECT_NE(error.find("is refused"), std::string::npos) << error;
        } else {
            EXPECT_TRUE(com);
        }
        ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir_.c_str(), me, static_cast<gid_t>(-1)), 0);
        for (const char* name :
             {"/COM61", "/COM61.owner", "/COM61.serial", "/COM62", "/COM62.owner"}) {
            ::unlink((dir_ + name).c_str());
        }
    }
}

// The attack on the fallback directory, with two real uids: root makes /tmp/vq-uhf-<uid> first
// (open to all, or its own) with an entry to its own device; the user, without a runtime
// directory of its own, must neither use the entry nor register there. The directory made the
// user's own, with the user's links, works.
TEST(RegistrySecurity, FallbackDirectoryOfAnotherUserIsRefused) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    const uid_t user = 40000 + static_cast<uid_t>(::getpid() % 20000);
    const std::string dir = "/tmp/vq-uhf-" + std::to_string(user);
    struct Case {
        const char* what;
        uid_t dirOwner;
        mode_t mode;
        uid_t linkOwner;
        bool used;
    };
    const Case cases[] = {
        {"made by root, open to all", 0, 0777, 0, false},
        {"made by root, closed", 0, 0755, 0, false},
        {"the user's but open to all", user, 0777, user, false},
        {"the user's, with root's links", user, 0700, 0, false},
        {"the user's own", user, 0700, user, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        const std::string pid = std::to_string(::getpid());
        ASSERT_EQ(::symlink("/dev/null", (dir + "/COM61").c_str()), 0);
        ASSERT_EQ(::symlink(pid.c_str(), (dir + "/COM61.owner").c_str()), 0);
        for (const char* name : {"/COM61", "/COM61.owner"}) {
            ASSERT_EQ(::lchown((dir + name).c_str(), c.linkOwner, c.linkOwner), 0);
        }
        ASSERT_EQ(::chown(dir.c_str(), c.dirOwner, c.dirOwner), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::unsetenv("VQ_UHF_RUNTIME_DIR");
            ::unsetenv("XDG_RUNTIME_DIR");
            if (::setgid(user) != 0 || ::setuid(user) != 0) {
                ::_exit(10);
            }
            if (vq::ports::registryDir() != dir) {
                ::_exit(11);
            }
            const bool seen = vq::ports::registeredDevice(61).has_value() &&
                              vq::ports::registeredComs() == std::vector<int>{61};
            const bool refused = vq::ports::entryProblem(61).has_value();
            std::string error;
            const auto com = vq::ports::registerDevice("/dev/zero", 62, &error);
            if (com) {
                vq::ports::unregisterDevice(*com);
            }
            if (seen != c.used || refused == c.used || com.has_value() != (c.mode == 0700)) {
                ::_exit(12);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::filesystem::remove_all(dir);
}

// The stable names of a device are the udev links in /dev/serial/by-id and by-path that lead to
// it, directly or through another link, and none that leads elsewhere.
TEST(PortMap, StableNamesAreTheLinksThatLeadToTheDevice) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "vq-dev-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dev = pattern;
    fs::create_directories(dev / "serial/by-id");
    fs::create_directories(dev / "serial/by-path");
    for (const char* name : {"ttyUSB0", "ttyUSB1"}) {
        std::ofstream(dev / name) << "";
    }
    const auto link = [&](const fs::path& target, const char* at) {
        fs::create_symlink(target, dev / "serial" / at);
    };
    link("../../ttyUSB0", "by-id/usb-FTDI_FT232R_A9XK2L-if00-port0");
    link(dev / "ttyUSB0", "by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0");
    link("../../ttyUSB1", "by-id/usb-FTDI_FT232R_B7QW01-if00-port0");
    link("../../ttyUSB9", "by-id/usb-gone-if00-port0");

    const auto names = vq::ports::stableNames((dev / "ttyUSB0").string(), dev.string());
    EXPECT_EQ(names.byId,
              std::vector<std::string>{(dev / "serial/by-id/usb-FTDI_FT232R_A9XK2L-if00-port0")});
    EXPECT_EQ(names.byPath, std::vector<std::string>{
                                (dev / "serial/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0")});
    // Named through one of its own links, the device has the same names.
    const auto again = vq::ports::stableNames(names.byPath.front(), dev.string());
    EXPECT_EQ(again.byId, names.byId);
    // A device without links, a missing device, and a /dev without serial/ have none.
    for (const std::string& device : {(dev / "serial").string(), (dev / "ttyUSB7").string()}) {
        const auto none = vq::ports::stableNames(device, dev.string());
        EXPECT_TRUE(none.byId.empty() && none.byPath.empty()) << device;
    }
    EXPECT_TRUE(vq::ports::stableNames((dev / "ttyUSB0").string(), "/nonexistent").byId.empty());
    fs::remove_all(dev);
}
