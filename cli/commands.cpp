#include "commands.h"

#include "command_support.h"

#include "UHFReader_DLL_Head.h"
#include "driver/port_map.h"
#include "log/UHFReader_Head.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "reader_text.h"
#include "vq_uhf_ext.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace vq::cli {

namespace {

std::string deviceOf(int com) {
    const auto entry = ports::resolveCom(com);
    return entry ? entry->device : "?";
}

volatile std::sig_atomic_t gStopSignal = 0;

} // namespace

void requestStop(int signal) {
    gStopSignal = signal;
}

int stopSignal() {
    return gStopSignal;
}

int runPorts(const Options& o) {
    const auto present = ports::presentPorts();
    if (present.empty()) {
        std::cout << "No serial ports found: no /dev/ttyUSB*, /dev/ttyACM* or /dev/ttyS* device "
                     "and no registered simulator.\n";
        return 0;
    }
    std::printf("%-6s %-16s %-14s %s\n", "PORT", "DEVICE", "KIND", "READER");
    for (const auto& entry : present) {
        std::string reader;
        if (!ports::probedAutomatically(entry)) {
            reader = "not probed (open it with --port " + std::to_string(entry.com) + ")";
        } else {
            std::uint8_t adr = o.address;
            std::int32_t handle = -1;
            const std::int32_t r = OpenComPort(entry.com, &adr, o.baudCode, &handle);
            if (r == 0) {
                std::uint8_t version[2] = {}, b = 0;
                GetReaderInformation(&adr, version, &b, &b, &b, &b, &b, &b, handle);
                char text[64];
                std::snprintf(text, sizeof text, "answers: address %02X, version %02u.%02u", adr,
                              version[0], version[1]);
                reader = text;
                CloseSpecComPort(handle);
            } else {
                reader = "no reader" + lastErrorDetail();
            }
        }
        std::printf("COM%-3d %-16s %-14s %s\n", entry.com, entry.device.c_str(),
                    ports::originName(entry.origin), reader.c_str());
    }
    return 0;
}

int runInfo(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    // Opening made the driver's probe, but its answer stays inside the driver: the library's
    // calls give the reader information only through this request of its own.
    std::uint8_t version[2] = {}, type = 0, protocols = 0, maxFre = 0, minFre = 0, power = 0,
                 scan = 0;
    const std::int32_t r = GetReaderInformation(port.address(), version, &type, &protocols, &maxFre,
                                                &minFre, &power, &scan, port.handle());
    if (r != 0) {
        return fail("reading the reader information", r);
    }
    const proto::FrequencyRange range = proto::decodeFrequency({maxFre, minFre});
    std::printf("Port:        COM%d (%s)\n", port.handle(), deviceOf(port.handle()).c_str());
    std::printf("Address:     %02X\n", *port.address());
    std::printf("Version:     %02u.%02u\n", version[0], version[1]);
    std::printf("Type:        %u\n", type);
    std::printf("Protocols:   %s\n",
                (protocols & 0x02) ? "EPC C1G2, ISO 18000-6B" : "none reported");
    std::printf("Power:       %u dBm\n", power);
    std::printf("Band:        %s\n", bandName(range.band).c_str());
    std::printf("Frequencies: %s to %s\n", channelFrequency(range.band, range.lowChannel).c_str(),
                channelFrequency(range.band, range.highChannel).c_str());
    std::printf("Scan time:   %u x 100 ms\n", scan);
    return 0;
}

int runRead(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    TargetArgs target(o.target);
    Password password = o.password;
    std::vector<std::uint8_t> data(2 * proto::kMaxReadWords);
    std::int32_t tagError = -1;
    const std::int32_t r =
        ReadCard_G2(port.address(), target.epc(), o.bank, o.wordAddress, o.words, password.data(),
                    target.maskAdr(), target.maskLen(), target.maskFlag(), data.data(),
                    target.length(), &tagError, port.handle());
    if (r != 0) {
        return failTag("reading tag memory", r, tagError);
    }
    for (int w = 0; w < o.words; ++w) {
        std::cout << (w == 0 ? "" : " ") << proto::toHex(std::span(data.data() + 2 * w, 2));
    }
    std::cout << "\n";
    return 0;
}

} // namespace vq::cli
