// How COM numbers map to serial devices on Linux (docs/ports.md). Stateless: the lookups read
// the registry and the file system each time; the driver keeps its own record of what an open
// resolved to.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vq::ports {

inline constexpr int kMinCom = 1;
inline constexpr int kMaxCom = 99;

// Where a COM number got its device from.
enum class Origin {
    Registry,  // a live COM<n> entry in the per-user registry (simulators, pinned links)
    UsbSerial, // /dev/ttyUSB<n> (COM1-COM32)
    UsbAcm,    // /dev/ttyACM<n> (COM33-COM48)
    Legacy,    // /dev/ttyS<n> (COM49-COM60), never probed automatically
};

struct PortEntry {
    int com = 0;
    std::string device;
    Origin origin = Origin::Registry;
};

// The device the fixed ranges give a COM number, whether or not it exists; nothing for
// COM61-COM99 and numbers outside 1..99.
std::optional<PortEntry> fixedDevice(int com);

// The device COM n means now: a live registry entry wins, otherwise the fixed range.
std::optional<PortEntry> resolveCom(int com);

// Every COM number whose device exists now, ascending. Automatic search uses the entries whose
// origin is not Legacy.
std::vector<PortEntry> presentPorts();

bool probedAutomatically(const PortEntry& entry);
bool deviceExists(const std::string& device);

const char* originName(Origin origin);

} // namespace vq::ports
