#include "driver/reconnect.h"

#include "driver/api_support.h"
#include "driver/com_registry.h"
#include "driver/device_identity.h"
#include "driver/port_table.h"
#include "driver/trace.h"

namespace vq::drv {

namespace {

using proto::status::CommError;
using proto::status::Ok;

// A USB adapter that came back while the port still held its old name was given another one
// by the kernel: it is looked for by its identity under every USB name.
std::optional<ports::PortEntry> movedAdapter(const ReaderPort& port) {
    std::vector<ports::PortEntry> usb;
    std::vector<std::string> devices;
    for (int n = ports::kMinCom; n <= ports::kMaxCom; ++n) {
        auto e = ports::fixedDevice(n);
        if (e && e->origin != ports::Origin::Legacy && ports::deviceExists(e->device)) {
            devices.push_back(e->device);
            usb.push_back(std::move(*e));
        }
    }
    const auto found = findUsbDevice(port.openedAs().identity, devices);
    if (!found) {
        return std::nullopt;
    }
    for (auto& e : usb) {
        if (e.device == *found) {
            e.com = port.com();
            return e;
        }
    }
    return std::nullopt;
}

// The device of the port's number now, when it is the one the port was opened on.
std::optional<ports::PortEntry> sameDevice(const ReaderPort& port, std::string& why) {
    const OpenedAs& was = port.openedAs();
    const int com = port.com();
    std::optional<ports::PortEntry> now;
    std::optional<std::string> serial;
    if (was.entry.origin == ports::Origin::Registry) {
        // Only a live entry speaks for the number: the last device of a dead one may by now
        // be somebody's terminal.
        now = ports::resolveCom(com);
        if (!now || now->origin != ports::Origin::Registry) {
            why = comName(com) + " is not registered";
            return std::nullopt;
        }
        serial = ports::registeredSerial(com);
    } else {
        now = PortTable::instance().resolve(com);
    }
    std::string identity;
    const bool present = now && ports::deviceExists(now->device);
    if (present) {
        identity = deviceIdentity(now->device, serial);
        if (identity == was.identity) {
            return now;
        }
    }
    if (was.entry.origin != ports::Origin::Registry) {
        if (auto moved = movedAdapter(port)) {
            return moved;
        }
    }
    if (!present) {
        why = (now ? now->device : comName(com)) + " is not present";
    } else {
        why = comName(com) + " now leads to a different device (" + describeIdentity(identity) +
              ", not " + describeIdentity(was.identity) + "): not taken";
    }
    return std::nullopt;
}

bool reopen(ReaderPort& port, std::string& why) {
    const auto entry = sameDevice(port, why);
    if (!entry) {
        return false;
    }
    SerialPort serial;
    if (IoResult r = serial.open(entry->device, port.bitsPerSecond()); !r) {
        why = r.detail;
        return false;
    }
    port.takeLine(std::move(serial));
    std::uint8_t address = port.openedAs().address;
    if (probeReader(port, &address) != Ok) {
        why = "no reader answers on " + entry->device + ": " + lastErrorText();
        port.loseLine(port.lastReopenTry());
        return false;
    }
    PortTable::instance().remember(*entry);
    return true;
}

} // namespace

std::int32_t ensureLine(ReaderPort& port, Clock::time_point now) {
    if (!port.lost()) {
        return Ok;
    }
    if (now - port.lastReopenTry() < kReopenGap) {
        setLastError(port.waitingText());
        return CommError;
    }
    port.noteReopenTry(now);
    std::string why;
    Trace& trace = Trace::instance();
    if (!reopen(port, why)) {
        setLastError(port.waitingText() + " (re-open failed: " + why + ")");
        if (trace.on()) {
            trace.note(port.com(), lastErrorText());
        }
        return CommError;
    }
    port.countReconnection();
    clearLastError();
    if (trace.on()) {
        trace.note(port.com(), comName(port.com()) + " re-opened on " + port.device());
    }
    return Ok;
}

} // namespace vq::drv
