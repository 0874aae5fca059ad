#include "driver/device_identity.h"

#include <filesystem>
#include <fstream>

namespace vq::drv {

namespace {

namespace fs = std::filesystem;

// One line of a sysfs attribute, without its line end and trailing blanks.
std::optional<std::string> readAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text)) {
        return std::nullopt;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

bool strictlyInside(const fs::path& dir, const fs::path& root) {
    const std::string d = dir.string();
    const std::string r = root.string();
    return d.size() > r.size() && d.compare(0, r.size(), r) == 0 && d[r.size()] == '/';
}

// The USB identity of the tty called name: its class link leads to the tty's place in the
// device tree, below the USB interface and, above that, the USB device with its IDs.
std::optional<std::string> usbIdentity(const std::string& name, const std::string& sysRoot) {
    std::error_code ec;
    const fs::path root = fs::canonical(sysRoot, ec);
    if (ec || name.empty()) {
        return std::nullopt;
    }
    fs::path dir = fs::canonical(root / "class" / "tty" / name / "device", ec);
    if (ec) {
        return std::nullopt;
    }
    std::optional<std::string> interface;
    for (; strictlyInside(dir, root); dir = dir.parent_path()) {
        if (!interface) {
            interface = readAttribute(dir / "bInterfaceNumber");
        }
        const auto vendor = readAttribute(dir / "idVendor");
        const auto product = readAttribute(dir / "idProduct");
        if (!vendor || !product) {
            continue;
        }
        std::string id = "USB " + *vendor + ":" + *product;
        const auto serial = readAttribute(dir / "serial");
        // Without a serial number two adapters of one model differ only in where they are
        // plugged in: the same socket is the best guess at the same adapter.
        id += serial && !serial->empty() ? " serial " + *serial
                                         : " in socket " + dir.filename().string();
        if (interface) {
            id += " interface " + *interface;
        }
        return id;
    }
    return std::nullopt;
}

} // namespace

std::string deviceIdentity(const std::string& path,
                           const std::optional<std::string>& registeredSerial,
                           const std::string& sysRoot) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) {
        real = path;
    }
    if (auto usb = usbIdentity(real.filename().string(), sysRoot)) {
        return *usb;
    }
    if (registeredSerial && !registeredSerial->empty()) {
        return "registered serial " + *registeredSerial;
    }
    return {};
}

std::optional<std::string> findUsbDevice(const std::string& identity,
                                         const std::vector<std::string>& devices,
                                         const std::string& sysRoot) {
    if (identity.rfind("USB ", 0) != 0) {
        return std::nullopt;
    }
    for (const auto& device : devices) {
        if (deviceIdentity(device, std::nullopt, sysRoot) == identity) {
            return device;
        }
    }
    return std::nullopt;
}

std::string describeIdentity(const std::string& identity) {
    return identity.empty() ? "a device without a serial number" : identity;
}

} // namespace vq::drv
