// The identity a lost port's device must show again before the port takes it up: USB adapters
// in a made-up sysfs tree, registered devices with and without a serial.
#include "driver/com_registry.h"
#include "driver/device_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using vq::drv::deviceIdentity;
namespace fs = std::filesystem;

namespace {

// A sysfs tree with the USB devices of a machine: each tty is linked from class/tty/<name>/device
// to its place below a USB interface, below the USB device with its IDs.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vq-sysfs-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root_ = pattern;
        usb_ = root_ / "devices/pci0000:00/0000:00:14.0/usb1";
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A USB device at socket with the given IDs; serial "" leaves the attribute out.
    fs::path device(const std::string& socket, const std::string& vendor,
                    const std::string& product, const std::string& serial) {
        const fs::path dir = usb_ / socket;
        write(dir / "idVendor", vendor + "\n");
        write(dir / "idProduct", product + "\n");
        if (!serial.empty()) {
            write(dir / "serial", serial + "\n");
        }
        return dir;
    }
    // The tty name on interface number of the device; ACM ttys hang on the interface itself,
    // USB serial ttys on a port device below it.
    void tty(const fs::path& device, const std::string& interface, const std::string& name,
             bool acm = false) {
        const fs::path iface = device / (device.filename().string() + ":1." + interface);
        write(iface / "bInterfaceNumber", interface + "\n");
        const fs::path target = acm ? iface : iface / name;
        fs::create_directories(target);
        fs::create_directories(root_ / "class/tty" / name);
        fs::create_directory_symlink(target, root_ / "class/tty" / name / "device");
    }
    std::string identity(const std::string& path,
                         const std::optional<std::string>& serial = std::nullopt) {
        return deviceIdentity(path, serial, root_.string());
    }

    fs::path root_;
    fs::path usb_;
};

} // namespace

TEST_F(FakeSysfs, UsbAdaptersAreKnownBySerialInterfaceOrSocket) {
    tty(device("1-1.2", "0403", "6001", "A9XK2L"), "00", "ttyUSB0");
    tty(device("1-1.3", "0403", "6001", "B7QW01"), "00", "ttyUSB1");
    const fs::path dual = device("1-1.4", "0403", "6010", "FT2232X");
    tty(dual, "00", "ttyUSB2");
    tty(dual, "01", "ttyUSB3");
    tty(device("1-1.5", "1a86", "7523", ""), "00", "ttyUSB4");
    tty(device("1-1.6", "2341", "0043", "95530343"), "00", "ttyACM0", true);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/ttyUSB0", "USB 0403:6001 serial A9XK2L interface 00"},
        {"/dev/ttyUSB1", "USB 0403:6001 serial B7QW01 interface 00"},
        {"/dev/ttyUSB2", "USB 0403:6010 serial FT2232X interface 00"},
        {"/dev/ttyUSB3", "USB 0403:6010 serial FT2232X interface 01"},
        {"/dev/ttyUSB4", "USB 1a86:7523 in socket 1-1.5 interface 00"},
        {"/dev/ttyACM0", "USB 2341:0043 serial 95530343 interface 00"},
        // Nothing in sysfs: not a USB device, and no registered serial.
        {"/dev/ttyUSB9", ""},
        {"/dev/ttyS0", ""},
    };
    for (const auto& [path, want] : cases) {
        EXPECT_EQ(identity(path), want) << path;
    }
    // The hardware speaks for itself even where a registry entry names a serial.
    EXPECT_EQ(identity("/dev/ttyUSB0", "VQSIM0001"), "USB 0403:6001 serial A9XK2L interface 00");
}

TEST_F(FakeSysfs, LinksToTheDeviceAreFollowed) {
    tty(device("1-1.2", "0403", "6001", "A9XK2L"), "00", "ttyUSB0");
    const fs::path dev = root_ / "dev";
    write(dev / "ttyUSB0", "");
    fs::create_directories(dev / "serial/by-id");
    fs::create_symlink(dev / "ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R_A9XK2L-if00-port0");
    EXPECT_EQ(identity((dev / "serial/by-id/usb-FTDI_FT232R_A9XK2L-if00-port0").string()),
              "USB 0403:6001 serial A9XK2L interface 00");
}

TEST_F(FakeSysfs, AnAdapterThatCameBackUnderAnotherNameIsFoundByItsIdentity) {
    // Plugged in again while its old name was still held: the kernel gave it the next one.
    tty(device("1-1.3", "0403", "6001", "B7QW01"), "00", "ttyUSB0");
    tty(device("1-1.2", "0403", "6001", "A9XK2L"), "00", "ttyUSB1");
    tty(device("1-1.5", "1a86", "7523", ""), "00", "ttyUSB2");
    const std::vector<std::string> present = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"};
    const auto find = [&](const std::string& identity) {
        return vq::drv::findUsbDevice(identity, present, root_.string());
    };
    EXPECT_EQ(find("USB 0403:6001 serial A9XK2L interface 00"), "/dev/ttyUSB1");
    EXPECT_EQ(find("USB 1a86:7523 in socket 1-1.5 interface 00"), "/dev/ttyUSB2");
    EXPECT_FALSE(find("USB 0403:6001 serial A9XK2L interface 01"));
    EXPECT_FALSE(find("USB 0403:6001 serial ZZZZZZ interface 00"));
    // Only USB identities name hardware that can move; others are never looked for.
    EXPECT_FALSE(find(""));
    EXPECT_FALSE(find("registered serial VQSIM0001"));
}

TEST_F(FakeSysfs, RegisteredDevicesAreKnownByTheirSerialOnly) {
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
