// How COM numbers map to serial devices on Linux (docs/ports.md). Stateless: the lookups read
// the registry and the file system each time; the driver keeps its own record of what an open
// resolved to.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vq::ports {

inline constexpr int kMinCom = 1;
inline constexpr int kMaxCom = 99;
// A device named by its path that neither the fixed ranges nor the registry give a number gets
// one of these, kept by the driver for the rest of the process (VqUhf_PortOfDevice).
inline constexpr int kFirstPathCom = 100;
inline constexpr int kMaxPathCom = 255;

// Where a COM number got its device from.
enum class Origin {
    Registry,  // a live COM<n> entry in the per-user registry (simulators, pinned links)
    UsbSerial, // /dev/ttyUSB<n> (COM1-COM32)
    UsbAcm,    // /dev/ttyACM<n> (COM33-COM48)
    Legacy,    // /dev/ttyS<n> (COM49-COM60), never probed automatically
    Path,      // a device named by its path, numbered by this process (COM100-COM255)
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

// The device a path names, links followed ("/dev/serial/by-id/..." -> "/dev/ttyUSB0"); nothing
// when it does not exist, with the reason in *why when given (ENOENT, ELOOP for a loop of links,
// EACCES, ...).
std::optional<std::string> realDevice(const std::string& path, std::error_code* why = nullptr);

// The names udev made for device that stay the same across re-plugs and reboots: the links in
// /dev/serial/by-id (adapter model and serial number) and /dev/serial/by-path (the USB socket)
// that lead to it, each list sorted. devRoot lets tests use a made-up /dev.
struct StableNames {
    std::vector<std::string> byId;
    std::vector<std::string> byPath;
};
StableNames stableNames(const std::string& device, const std::string& devRoot = "/dev");

const char* originName(Origin origin);

} // namespace vq::ports
