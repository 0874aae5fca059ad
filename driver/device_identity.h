// What stays the same about a serial device when it is unplugged and plugged in again, so that a
// port that lost its device takes up only that device again and never another one that came up
// under the same COM number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vq::drv {

// What udev knows of the USB device a tty belongs to.
struct UsbFacts {
    std::string vendor;                   // "0403"
    std::string product;                  // "6001"
    std::string serial;                   // empty when the device has none
    std::string socket;                   // where it is plugged in: the USB device's name, "1-1.2"
    std::optional<std::string> interface; // "00"; nothing when udev names no interface
};

// The USB device of the tty called name ("ttyUSB0"), or nothing for a tty that is not on USB
// or does not exist. Tests put a table in place of udev.
using UsbLookup = std::function<std::optional<UsbFacts>(const std::string& ttyName)>;

// The lookup through libudev.
std::optional<UsbFacts> udevUsbFacts(const std::string& ttyName);

// "USB 0403:6001 serial A9XK2L interface 00"; an adapter without a serial number is known by
// its socket instead: "USB 1a86:7523 in socket 1-1.2 interface 00".
std::string usbIdentity(const UsbFacts& facts);

// The identity of the device at path (links such as /dev/serial/by-id/... are followed):
//  - a USB serial adapter or ACM device: its usbIdentity;
//  - any other device registered with a serial (a simulator): "registered serial <serial>";
//  - otherwise "" (pseudo-terminals registered without one, legacy ports): nothing to tell
//    two of them apart by.
// registeredSerial is the serial of the registry entry the path came from, if any.
std::string deviceIdentity(const std::string& path,
                           const std::optional<std::string>& registeredSerial,
                           const UsbLookup& usb = udevUsbFacts);

// The first of devices whose identity is the given USB identity; nothing for an identity that
// is not a USB one (only those tell the same hardware under another name).
std::optional<std::string> findUsbDevice(const std::string& identity,
                                         const std::vector<std::string>& devices,
                                         const UsbLookup& usb = udevUsbFacts);

// The identity as the operator reads it in a message.
std::string describeIdentity(const std::string& identity);

} // namespace vq::drv
