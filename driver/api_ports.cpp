// Opening, searching and closing reader ports.
#include "base/printable.h"
#include "driver/api_support.h"
#include "driver/com_registry.h"
#include "driver/device_identity.h"
#include "driver/link_timing.h"
#include "driver/port_map.h"
#include "driver/trace.h"
#include "driver/vq_uhf_ext.h"
#include "protocol/reader_params.h"

#include <memory>

#include <sys/stat.h>

namespace vq::drv {

namespace {

using namespace proto::status;

// 1..99, and the numbers VqUhf_PortOfDevice handed out in this process.
bool validCom(std::int32_t com) {
    return (com >= ports::kMinCom && com <= ports::kMaxCom) || PortTable::instance().isPathCom(com);
}

// The number that stands for the device at path: the first of 1..99 whose device it is (the
// COM rule, the registry, or what an earlier open fixed), else one of this process.
std::int32_t portOfDevice(const std::string& path, std::int32_t& com) {
    const std::string quoted = base::quoted(path);
    std::error_code why;
    const auto device = ports::realDevice(path, &why);
    if (!device) {
        if (why == std::errc::too_many_symbolic_link_levels) {
            setLastError(quoted + " is a loop of links: following them never reaches a device");
        } else if (why == std::errc::no_such_file_or_directory ||
                   why == std::errc::not_a_directory) {
            setLastError(quoted + " does not exist (or a link on the way leads nowhere)");
        } else {
            setLastError("cannot follow " + quoted + ": " + why.message());
        }
        return CommError;
    }
    struct stat st {};
    if (::stat(device->c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return refuse(quoted + " is not a serial device: " + *device + " is no character device");
    }
    PortTable& table = PortTable::instance();
    for (int n = ports::kMinCom; n <= ports::kMaxCom; ++n) {
        const auto entry = table.resolve(n);
        if (entry && ports::realDevice(entry->device) == device) {
            com = n;
            return Ok;
        }
    }
    const auto assigned = table.pathCom(*device);
    if (!assigned) {
        setLastError("no number left for " + *device + ": COM" +
                     std::to_string(ports::kFirstPathCom) + " to COM" +
                     std::to_string(ports::kMaxPathCom) +
                     " all stand for other devices named by path");
        return CommError;
    }
    com = *assigned;
    return Ok;
}

// Opens one COM number and checks that a reader answers there. The number must be claimed.
std::int32_t openClaimed(const ports::PortEntry& entry, std::uint8_t* comAdr, std::uint8_t baudCode,
                         std::shared_ptr<ReaderPort>& opened) {
    SerialPort serial;
    if (IoResult r = serial.open(entry.device, *proto::baudRateOfCode(baudCode)); !r) {
        setLastError(comName(entry.com) + ": " + r.detail);
        return CommError;
    }
    auto port = std::make_shared<ReaderPort>(entry.com, std::move(serial), baudCode);
    const auto serialNumber =
        entry.origin == ports::Origin::Registry ? ports::registeredSerial(entry.com) : std::nullopt;
    port->setOpenedAs({entry, deviceIdentity(entry.device, serialNumber), *comAdr});
    std::uint8_t address = *comAdr;
    const std::int32_t r = probeReader(*port, &address);
    if (r != Ok) {
        const std::string why = lastErrorText();
        setLastError("no reader answers on " + comName(entry.com) + " (" + entry.device + ") at " +
                     std::to_string(port->bitsPerSecond()) + " bit/s" +
                     (why.empty() ? std::string() : ": " + why));
        port->close();
        return CommError;
    }
    *comAdr = address;
    opened = std::move(port);
    return Ok;
}

std::int32_t openCom(int com, std::uint8_t* comAdr, std::uint8_t baudCode) {
    PortTable& table = PortTable::instance();
    if (!table.claim(com)) {
        setLastError(comName(com) + " is already open in this program");
        return PortAlreadyOpen;
    }
    std::shared_ptr<ReaderPort> port;
    std::int32_t r = CommError;
    const auto entry = table.resolve(com);
    if (!entry) {
        const auto refused = ports::entryProblem(com);
        setLastError(comName(com) + " stands for no device: " +
                     (refused ? *refused
                              : std::string("numbers from COM61 on exist only while a "
                                            "simulator or a registered link holds them")));
    } else {
        r = openClaimed(*entry, comAdr, baudCode, port);
        if (r == Ok) {
            table.remember(*entry);
        }
    }
    table.settle(com, std::move(port));
    return r;
}

} // namespace

} // namespace vq::drv

using namespace vq::drv;
using namespace vq::proto::status;

namespace {
// The text VqUhf_TraceProblem handed out last in this thread.
thread_local std::string tTraceProblem;
} // namespace

extern "C" {

int32_t OpenComPort(int32_t port, uint8_t* comAdr, uint8_t baud, int32_t* frmHandle) {
    return guarded([&]() -> std::int32_t {
        if (frmHandle) {
            *frmHandle = -1;
        }
        if (!validCom(port)) {
            setLastError("port number " + std::to_string(port) + " is outside 1..99");
            return InvalidPort;
        }
        if (!comAdr || !frmHandle) {
            return refuse("no address or handle variable given");
        }
        if (auto why = vq::proto::baudProblem(baud)) {
            return refuse(*why);
        }
        const std::int32_t r = openCom(port, comAdr, baud);
        if (r == Ok || r == PortAlreadyOpen) {
            *frmHandle = port;
        }
        return r;
    });
}

int32_t AutoOpenComPort(int32_t* port, uint8_t* comAdr, uint8_t baud, int32_t* frmHandle) {
    return guarded([&]() -> std::int32_t {
        if (port) {
            *port = -1;
        }
        if (frmHandle) {
            *frmHandle = -1;
        }
        if (!port || !comAdr || !frmHandle) {
            return refuse("no port, address or handle variable given");
        }
        if (auto why = vq::proto::baudProblem(baud)) {
            return refuse(*why);
        }
        PortTable& table = PortTable::instance();
        std::string tried;
        bool heldHere = false;
        for (int com = vq::ports::kMinCom; com <= vq::ports::kMaxCom; ++com) {
            const auto entry = table.resolve(com);
            if (!entry || !vq::ports::probedAutomatically(*entry) ||
                !vq::ports::deviceExists(entry->device)) {
                continue;
            }
            if (table.busy(com)) {
                heldHere = true;
                continue;
            }
            if (openCom(com, comAdr, baud) == Ok) {
                *port = com;
                *frmHandle = com;
                clearLastError();
                return Ok;
            }
            tried += (tried.empty() ? "" : "; ") + std::string(lastErrorText());
        }
        // Every reader found is one this process has open already: that is no communication
        // failure, and the caller must not report one.
        if (tried.empty() && heldHere) {
            setLastError("every reader port found is already open in this process");
            return PortAlreadyOpen;
        }
        // A refused registry is why a simulator the user started is not found: say so.
        const auto refused = vq::ports::registryProblem();
        setLastError((tried.empty() ? std::string("no USB serial port (/dev/ttyUSB*, "
                                                  "/dev/ttyACM*) and no registered simulator found")
                                    : "no reader found: " + tried) +
                     (refused ? "; " + *refused : std::string()));
        return CommError;
    });
}

int32_t CloseSpecComPort(int32_t port) {
    return guarded([&]() -> std::int32_t {
        if (!validCom(port)) {
            setLastError("port number " + std::to_string(port) + " is outside 1..99");
            return InvalidPort;
        }
        const auto open = PortTable::instance().take(port);
        if (!open) {
            setLastError(comName(port) + " is not open");
            return InvalidHandle;
        }
        std::lock_guard lock(open->mutex());
        open->close();
        return Ok;
    });
}

int32_t VqUhf_Reconnections(int32_t handle) {
    std::int32_t count = -1;
    guarded([&]() -> std::int32_t {
        const auto port = PortTable::instance().find(handle);
        if (!port) {
            setLastError(comName(handle) + " is not open");
            return InvalidHandle;
        }
        count = port->reconnections();
        return Ok;
    });
    return count;
}

int32_t VqUhf_PortOfDevice(const char* path, int32_t* port) {
    return guarded([&]() -> std::int32_t {
        if (!path || !port) {
            return refuse("no device path or port variable given");
        }
        if (*path == '\0') {
            return refuse("the device path is empty");
        }
        std::int32_t com = -1;
        const std::int32_t r = portOfDevice(path, com);
        if (r == Ok) {
            *port = com;
        }
        return r;
    });
}

const char* VqUhf_LastErrorText(void) {
    return lastErrorText();
}

int32_t VqUhf_SetTraceFile(const char* path) {
    return guarded([&]() -> std::int32_t {
        std::string why = Trace::instance().setFile(path ? path : "");
        if (!why.empty()) {
            setLastError(std::move(why));
            return ParameterError;
        }
        return Ok;
    });
}

const char* VqUhf_TraceProblem(void) {
    tTraceProblem = Trace::instance().problem();
    return tTraceProblem.c_str();
}

} // extern "C"
