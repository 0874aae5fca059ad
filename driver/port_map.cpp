#include "driver/port_map.h"

#include "driver/com_registry.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace vq::ports {

namespace {

struct Range {
    int firstCom;
    int count;
    const char* prefix;
    Origin origin;
};

constexpr Range kRanges[] = {
    {1, 32, "/dev/ttyUSB", Origin::UsbSerial},
    {33, 16, "/dev/ttyACM", Origin::UsbAcm},
    {49, 12, "/dev/ttyS", Origin::Legacy},
};

} // namespace

std::optional<PortEntry> fixedDevice(int com) {
    for (const Range& r : kRanges) {
        if (com >= r.firstCom && com < r.firstCom + r.count) {
            return PortEntry{com, r.prefix + std::to_string(com - r.firstCom), r.origin};
        }
    }
    return std::nullopt;
}

std::optional<PortEntry> resolveCom(int com) {
    if (com < kMinCom || com > kMaxCom) {
        return std::nullopt;
    }
    if (auto device = registeredDevice(com)) {
        return PortEntry{com, *device, Origin::Registry};
    }
    return fixedDevice(com);
}

std::vector<PortEntry> presentPorts() {
    std::vector<PortEntry> out;
    for (int com = kMinCom; com <= kMaxCom; ++com) {
        auto entry = resolveCom(com);
        // A registry entry may name a device that has vanished; listing it still tells the
        // operator which number the simulator holds, and opening it reports the loss.
        if (entry && (entry->origin == Origin::Registry || deviceExists(entry->device))) {
            out.push_back(std::move(*entry));
        }
    }
    return out;
}

bool probedAutomatically(const PortEntry& entry) {
    return entry.origin != Origin::Legacy;
}

bool deviceExists(const std::string& device) {
    struct stat st {};
    return ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::optional<std::string> realDevice(const std::string& path, std::error_code* why) {
    std::error_code ec;
    auto real = std::filesystem::canonical(path, ec);
    if (ec) {
        if (why) {
            *why = ec;
        }
        return std::nullopt;
    }
    return real.string();
}

StableNames stableNames(const std::string& device, const std::string& devRoot) {
    StableNames names;
    const auto real = realDevice(device);
    if (!real) {
        return names;
    }
    const auto collect = [&](const char* folder, std::vector<std::string>& out) {
        std::error_code ec;
        for (const auto& link :
             std::filesystem::directory_iterator(devRoot + "/serial/" + folder, ec)) {
            if (realDevice(link.path().string()) == real) {
                out.push_back(link.path().string());
            }
        }
        std::ranges::sort(out);
    };
    collect("by-id", names.byId);
    collect("by-path", names.byPath);
    return names;
}

const char* originName(Origin origin) {
    switch (origin) {
    case Origin::Registry:
        return "registered";
    case Origin::UsbSerial:
        return "USB serial";
    case Origin::UsbAcm:
        return "USB ACM";
    case Origin::Legacy:
        return "legacy serial";
    case Origin::Path:
        return "device path";
    }
    return "";
}

} // namespace vq::ports
