// What stays the same about a serial device when it is unplugged and plugged in again, so that a
// port that lost its device takes up only that device again and never another one that came up
// under the same COM number.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vq::drv {

// The identity of the device at path (links such as /dev/serial/by-id/... are followed):
//  - a USB serial adapter or ACM device: "USB <vendor>:<product> serial <serial>", with
//    " interface <n>" for adapters with several ports; an adapter without a serial number
//    is known by the USB socket it sits in instead ("USB 1a86:7523 in socket 1-1.2");
//  - any other device registered with a serial (a simulator): "registered serial <serial>";
//  - otherwise "" (pseudo-terminals registered without one, legacy ports): nothing to tell
//    two of them apart by.
// registeredSerial is the serial of the registry entry the path came from, if any. sysRoot
// lets tests put a made-up sysfs tree in place of /sys.
std::string deviceIdentity(const std::string& path,
                           const std::optional<std::string>& registeredSerial,
                           const std::string& sysRoot = "/sys");

// The first of devices whose identity is the given USB identity; nothing for an identity that
// is not a USB one (only those tell the same hardware under another name).
std::optional<std::string> findUsbDevice(const std::string& identity,
                                         const std::vector<std::string>& devices,
                                         const std::string& sysRoot = "/sys");

// The identity as the operator reads it in a message.
std::string describeIdentity(const std::string& identity);

} // namespace vq::drv
