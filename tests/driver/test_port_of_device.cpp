// Ports named by their device path: the number VqUhf_PortOfDevice gives a device, through the
// device itself or any link to it, is the one that opens that device.
#include "UHFReader_DLL_Head.h"
#include "driver_fixtures.h"
#include "vq_uhf_ext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using vq::test::lastError;
using vq::test::SimProcess;
namespace fs = std::filesystem;

namespace {

struct PortOf {
    std::int32_t result = -1;
    std::int32_t port = -1;
};

PortOf portOf(const char* path) {
    PortOf p;
    p.result = VqUhf_PortOfDevice(path, &p.port);
    return p;
}

// A folder for the test's links, removed at the end.
struct LinkFolder {
    LinkFolder() {
        std::string pattern = (fs::temp_directory_path() / "vq-links-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~LinkFolder() { fs::remove_all(path); }
    std::string link(const std::string& name, const std::string& target) const {
        const fs::path at = path / name;
        fs::create_symlink(target, at);
        return at.string();
    }
    fs::path path;
};

// The reader at the number answers the information request.
void expectReaderAt(std::int32_t com) {
    std::uint8_t adr = 0xFF;
    std::int32_t handle = -1;
    ASSERT_EQ(OpenComPort(com, &adr, 5, &handle), 0) << lastError();
    EXPECT_EQ(handle, com);
    std::uint8_t version[2] = {}, b = 0;
    EXPECT_EQ(GetReaderInformation(&adr, version, &b, &b, &b, &b, &b, &b, handle), 0);
    EXPECT_EQ(CloseSpecComPort(handle), 0);
}

} // namespace

TEST(PortOfDevice, ARegisteredSimulatorKeepsItsNumberThroughAnyLink) {
    SimProcess sim;
    LinkFolder links;
    const std::string link = links.link("reader", sim.ptyPath());
    const std::string chain = links.link("reader-again", link);
    for (const std::string& path : {sim.ptyPath(), link, chain}) {
        const PortOf p = portOf(path.c_str());
        ASSERT_EQ(p.result, 0) << path << ": " << lastError();
        EXPECT_EQ(p.port, sim.com()) << path;
    }
    expectReaderAt(sim.com());
}

// A device that no number of 1..99 stands for (here: the simulator's pty, seen from a registry
// that does not hold it) gets a number of this process, the same through every link, another
// one for another device, and that number opens it.
TEST(PortOfDevice, ADeviceOutsideTheRulesGetsANumberOfThisProcess) {
    SimProcess sim;
    const std::string ownRegistry = vq::test::freshRegistryDir();
    LinkFolder links;
    const PortOf first = portOf(sim.ptyPath().c_str());
    ASSERT_EQ(first.result, 0) << lastError();
    EXPECT_GE(first.port, 100);
    EXPECT_LE(first.port, 255);
    EXPECT_EQ(portOf(links.link("reader", sim.ptyPath()).c_str()).port, first.port);
    EXPECT_EQ(portOf(sim.ptyPath().c_str()).port, first.port);

    const int other = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::grantpt(other), 0);
    ASSERT_EQ(::unlockpt(other), 0);
    const PortOf second = portOf(::ptsname(other));
    EXPECT_EQ(second.result, 0) << lastError();
    EXPECT_GE(second.port, 100);
    EXPECT_NE(second.port, first.port);
    ::close(other);

    expectReaderAt(first.port);
    fs::remove_all(ownRegistry);
}

TEST(PortOfDevice, WhatIsNoSerialDeviceIsRefusedWithItsReason) {
    LinkFolder links;
    const std::string file = (links.path / "plain-file").string();
    std::ofstream(file) << "not a device";
    const std::string dangling = links.link("dangling", (links.path / "gone").string());
    // Two links that lead to each other: no device at the end, though both names exist.
    const std::string loop = links.link("loop-a", (links.path / "loop-b").string());
    links.link("loop-b", loop);
    const struct {
        const char* path;
        std::int32_t result;
        std::string detail;
    } cases[] = {
        {"/dev/ttyUSB-none", 0x30, "'/dev/ttyUSB-none' does not exist"},
        {dangling.c_str(), 0x30, "'" + dangling + "' does not exist"},
        {loop.c_str(), 0x30, "'" + loop + "' is a loop of links"},
        {file.c_str(), 0xFF, "is not a serial device"},
        {"", 0xFF, "the device path is empty"},
        {nullptr, 0xFF, "no device path"},
    };
    for (const auto& c : cases) {
        std::int32_t port = -7;
        EXPECT_EQ(VqUhf_PortOfDevice(c.path, &port), c.result) << (c.path ? c.path : "null");
        EXPECT_EQ(port, -7) << "the port variable is left alone on failure";
        EXPECT_NE(lastError().find(c.detail), std::string::npos) << lastError();
    }
    EXPECT_EQ(VqUhf_PortOfDevice("/dev/tty", nullptr), 0xFF);
    // Numbers above 99 exist only once handed out.
    std::uint8_t adr = 0xFF;
    std::int32_t handle = -1;
    EXPECT_EQ(OpenComPort(254, &adr, 5, &handle), 0x38);
    EXPECT_EQ(CloseSpecComPort(254), 0x38);
}

// The COM rule holds for devices named by path: a legacy port is the number the window shows.
TEST(PortOfDevice, DevicesOfTheFixedRangesKeepTheirNumber) {
    vq::test::freshRegistryDir();
    if (!fs::exists("/dev/ttyS0")) {
        GTEST_SKIP() << "no /dev/ttyS0 on this machine";
    }
    EXPECT_EQ(portOf("/dev/ttyS0").port, 49);
}
