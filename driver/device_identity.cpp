#include "driver/device_identity.h"

#include <filesystem>
#include <memory>

#include <libudev.h>

namespace vq::drv {

namespace {

namespace fs = std::filesystem;

struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

std::optional<std::string> attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text = value;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::optional<UsbFacts> udevUsbFacts(const std::string& ttyName) {
    if (ttyName.empty() || ttyName.find('/') != std::string::npos) {
        return std::nullopt;
    }
    const std::unique_ptr<udev, UdevUnref> context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    const std::unique_ptr<udev_device, UdevUnref> tty(
        udev_device_new_from_subsystem_sysname(context.get(), "tty", ttyName.c_str()));
    if (!tty) {
        return std::nullopt;
    }
    // Parents belong to the child: they are not unreferenced here.
    udev_device* usb =
        udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");
    if (usb == nullptr) {
        return std::nullopt;
    }
    const auto vendor = attribute(usb, "idVendor");
    const auto product = attribute(usb, "idProduct");
    if (!vendor || !product) {
        return std::nullopt;
    }
    const char* socket = udev_device_get_sysname(usb);
    UsbFacts facts{*vendor, *product, attribute(usb, "serial").value_or(""),
                   socket != nullptr ? socket : "", std::nullopt};
    if (udev_device* interface =
            udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_interface")) {
        facts.interface = attribute(interface, "bInterfaceNumber");
    }
    return facts;
}

std::string usbIdentity(const UsbFacts& facts) {
    std::string id = "USB " + facts.vendor + ":" + facts.product;
    // Without a serial number two adapters of one model differ only in where they are plugged
    // in: the same socket is the best guess at the same adapter.
    id += !facts.serial.empty() ? " serial " + facts.serial : " in socket " + facts.socket;
    if (facts.interface) {
        id += " interface " + *facts.interface;
    }
    return id;
}

std::string deviceIdentity(const std::string& path,
                           const std::optional<std::string>& registeredSerial,
                           const UsbLookup& usb) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) {
        real = path;
    }
    if (auto facts = usb(real.filename().string())) {
        return usbIdentity(*facts);
    }
    if (registeredSerial && !registeredSerial->empty()) {
        return "registered serial " + *registeredSerial;
    }
    return {};
}

std::optional<std::string> findUsbDevice(const std::string& identity,
                                         const std::vector<std::string>& devices,
                                         const UsbLookup& usb) {
    if (identity.rfind("USB ", 0) != 0) {
        return std::nullopt;
    }
    for (const auto& device : devices) {
        if (deviceIdentity(device, std::nullopt, usb) == identity) {
            return device;
        }
    }
    return std::nullopt;
}

std::string describeIdentity(const std::string& identity) {
    return identity.empty() ? "a device without a serial number" : identity;
}

} // namespace vq::drv
