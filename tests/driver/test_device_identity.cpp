// The identity a lost port's device must show again before the port takes it up: USB adapters
// as udev would describe them (a table in place of udev), registered devices with and without a
// serial, and udev itself on this machine.
#include "driver/com_registry.h"
#include "driver/device_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using vq::drv::deviceIdentity;
using vq::drv::UsbFacts;
namespace fs = std::filesystem;

namespace {

// The USB devices of a machine as udev reports them: each tty name with the USB device above it.
class FakeUdev : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vq-udev-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The tty name on interface `interface` of the USB device in socket with the given IDs;
    // serial "" for a device without one.
    void tty(const std::string& name, const std::string& socket, const std::string& vendor,
             const std::string& product, const std::string& serial,
             const std::string& interface = "00") {
        ttys_[name] = UsbFacts{vendor, product, serial, socket, interface};
    }
    vq::drv::UsbLookup lookup() const {
        return [this](const std::string& name) -> std::optional<UsbFacts> {
            const auto it = ttys_.find(name);
            if (it == ttys_.end()) {
                return std::nullopt;
            }
            return it->second;
        };
    }
    std::string identity(const std::string& path,
                         const std::optional<std::string>& serial = std::nullopt) {
        return deviceIdentity(path, serial, lookup());
    }

    fs::path root_;
    std::map<std::string, UsbFacts> ttys_;
};

} // namespace

TEST_F(FakeUdev, UsbAdaptersAreKnownBySerialInterfaceOrSocket) {
    tty("ttyUSB0", "1-1.2", "0403", "6001", "A9XK2L");
    tty("ttyUSB1", "1-1.3", "0403", "6001", "B7QW01");
    tty("ttyUSB2", "1-1.4", "0403", "6010", "FT2232X", "00");
    tty("ttyUSB3", "1-1.4", "0403", "6010", "FT2232X", "01");
    tty("ttyUSB4", "1-1.5", "1a86", "7523", "");
    tty("ttyACM0", "1-1.6", "2341", "0043", "95530343");

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/ttyUSB0", "USB 0403:6001 serial A9XK2L interface 00"},
        {"/dev/ttyUSB1", "USB 0403:6001 serial B7QW01 interface 00"},
        {"/dev/ttyUSB2", "USB 0403:6010 serial FT2232X interface 00"},
        {"/dev/ttyUSB3", "USB 0403:6010 serial FT2232X interface 01"},
        {"/dev/ttyUSB4", "USB 1a86:7523 in socket 1-1.5 interface 00"},
        {"/dev/ttyACM0", "USB 2341:0043 serial 95530343 interface 00"},
        // Unknown to udev: not a USB device, and no registered serial.
        {"/dev/ttyUSB9", ""},
        {"/dev/ttyS0", ""},
    };
    for (const auto& [path, want] : cases) {
        EXPECT_EQ(identity(path), want) << path;
    }
    // The hardware speaks for itself even where a registry entry names a serial.
    EXPECT_EQ(identity("/dev/ttyUSB0", "VQSIM0001"), "USB 0403:6001 serial A9XK2L interface 00");
    // A device that names no interface is known without one.
    EXPECT_EQ(vq::drv::usbIdentity({"0403", "6001", "A9XK2L", "1-1.2", std::nullopt}),
              "USB 0403:6001 serial A9XK2L");
}

TEST_F(FakeUdev, LinksToTheDeviceAreFollowed) {
    tty("ttyUSB0", "1-1.2", "0403", "6001", "A9XK2L");
    const fs::path dev = root_ / "dev";
    fs::create_directories(dev / "serial/by-id");
    std::ofstream(dev / "ttyUSB0") << "";
    fs::create_symlink(dev / "ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R_A9XK2L-if00-port0");
    EXPECT_EQ(identity((dev / "serial/by-id/usb-FTDI_FT232R_A9XK2L-if00-port0").string()),
              "USB 0403:6001 serial A9XK2L interface 00");
}

TEST_F(FakeUdev, AnAdapterThatCameBackUnderAnotherNameIsFoundByItsIdentity) {
    // Plugged in again while its old name was still held: the kernel gave it the next one.
    tty("ttyUSB0", "1-1.3", "0403", "6001", "B7QW01");
    tty("ttyUSB1", "1-1.2", "0403", "6001", "A9XK2L");
    tty("ttyUSB2", "1-1.5", "1a86", "7523", "");
    const std::vector<std::string> present = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"};
    const auto find = [&](const std::string& identity) {
        return vq::drv::findUsbDevice(identity, present, lookup());
    };
    EXPECT_EQ(find("USB 0403:6001 serial A9XK2L interface 00"), "/dev/ttyUSB1");
    EXPECT_EQ(find("USB 1a86:7523 in socket 1-1.5 interface 00"), "/dev/ttyUSB2");
    EXPECT_FALSE(find("USB 0403:6001 serial A9XK2L interface 01"));
    EXPECT_FALSE(find("USB 0403:6001 serial ZZZZZZ interface 00"));
    // Only USB identities name hardware that can move; others are never looked for.
    EXPECT_FALSE(find(""));
    EXPECT_FALSE(find("registered serial VQSIM0001"));
}

// udev itself: the ttys of this machine that are not on USB (a virtual console, a legacy port,
// a name nobody has) have no USB device above them.
TEST(Udev, TtysThatAreNotOnUsbHaveNoUsbFacts) {
    for (const char* name : {"tty0", "ttyS0", "ttyNOSUCH7", "", "../tty0"}) {
        EXPECT_FALSE(vq::drv::udevUsbFacts(name)) << name;
    }
    EXPECT_EQ(deviceIdentity("/dev/tty0", std::nullopt), "");
}

TEST_F(FakeUdev, RegisteredDevicesAreKnownByTheirSerialOnly) {
    EXPECT_EQ(identity("/dev/pts/4", "VQSIM0001"), "registered serial VQSIM0001");
    EXPECT_EQ(identity("/dev/pts/9", "VQSIM0001"), identity("/dev/pts/4", "VQSIM0001"));
    EXPECT_NE(identity("/dev/pts/4", "VQSIM0002"), identity("/dev/pts/4", "VQSIM0001"));
    EXPECT_EQ(identity("/dev/pts/4", ""), "");
    EXPECT_EQ(identity("/dev/pts/4"), "");
}

TEST(RegistrySerial, TravelsWithItsEntryAndGoesWithIt) {
    std::string pattern = (fs::temp_directory_path() / "vq-serial-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    ::setenv("VQ_UHF_RUNTIME_DIR", pattern.c_str(), 1);

    ASSERT_EQ(vq::ports::registerDevice("/dev/null", 70, nullptr, "VQSIM0001"), 70);
    EXPECT_EQ(vq::ports::registeredSerial(70), "VQSIM0001");
    vq::ports::unregisterDevice(70);
    EXPECT_FALSE(vq::ports::registeredSerial(70));
    EXPECT_FALSE(fs::exists(fs::path(pattern) / "COM70.serial"));

    // An entry made without a serial does not inherit the one of an earlier owner.
    ASSERT_EQ(vq::ports::registerDevice("/dev/null", 71, nullptr, "OLD"), 71);
    fs::remove(fs::path(pattern) / "COM71.owner");
    fs::create_symlink("999999999", fs::path(pattern) / "COM71.owner"); // a dead owner
    ASSERT_EQ(vq::ports::registerDevice("/dev/zero", 71), 71);
    EXPECT_EQ(vq::ports::registeredDevice(71), "/dev/zero");
    EXPECT_FALSE(vq::ports::registeredSerial(71));
    vq::ports::unregisterDevice(71);
    fs::remove_all(pattern);
}
