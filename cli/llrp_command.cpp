// vq-uhf llrp: the reader as an LLRP reader on TCP. The LLRP server (llrp/) runs the protocol
// and the ROSpecs; here it gets the reader through the driver, one Gen2 inventory round at a
// time, as `inventory` does.
#include "commands.h"

#include "command_support.h"

#include "UHFReader_DLL_Head.h"
#include "base/version.h"
#include "llrp/server.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"
#include "vq_uhf_ext.h"

#include <iostream>
#include <vector>

namespace vq::cli {

namespace {

class DriverOps : public llrp::ReaderOps {
public:
    explicit DriverOps(OpenPort& port) : port_(port), list_(proto::kInventoryListSize) {}

    Round inventory() override {
        std::int32_t total = 0, count = 0;
        const std::int32_t r =
            Inventory_G2(port_.address(), list_.data(), &total, &count, port_.handle());
        Round round;
        if (!proto::inventoryResultCarriesRecords(r)) {
            round.ok = false;
            round.error = codeText(r) + lastErrorDetail();
            return round;
        }
        for (const auto epc : proto::inventoryListEpcs(r, list_, total, count)) {
            round.epcs.emplace_back(epc.begin(), epc.end());
        }
        return round;
    }

    std::optional<std::string> setPower(std::uint8_t dBm) override {
        const std::int32_t r = SetPowerDbm(port_.address(), dBm, port_.handle());
        if (r != 0) {
            return codeText(r) + lastErrorDetail();
        }
        return std::nullopt;
    }

private:
    OpenPort& port_;
    std::vector<std::uint8_t> list_;
};

class SystemClock : public llrp::LlrpClock {
public:
    llrp::Micros uptime() override {
        return std::chrono::duration_cast<llrp::Micros>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    llrp::Micros utc() override {
        return std::chrono::duration_cast<llrp::Micros>(
            std::chrono::system_clock::now().time_since_epoch());
    }
};

} // namespace

int runLlrp(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    llrp::ReaderIdentity identity;
    identity.maxPowerDbm = proto::kMaxPower;
    std::uint8_t version[2] = {0, 0};
    std::uint8_t type = 0, protocols = 0, high = 0, low = 0, power = proto::kMaxPower, scanTime = 0;
    if (const std::int32_t r = GetReaderInformation(port.address(), version, &type, &protocols,
                                                    &high, &low, &power, &scanTime, port.handle());
        r != 0) {
        return fail("reading the reader's information", r);
    }
    identity.powerDbm = std::min<std::uint8_t>(power, proto::kMaxPower);
    identity.firmware = "vq-uhf " + std::string(vq::kVersion) + ", reader firmware " +
                        std::to_string(version[0]) + "." + std::to_string(version[1]);
    // The reader ID: the COM number, so that two servers on one machine tell their readers apart.
    identity.readerId = {0,
                         0,
                         0,
                         0,
                         0,
                         0,
                         static_cast<std::uint8_t>(port.handle() >> 8),
                         static_cast<std::uint8_t>(port.handle())};

    DriverOps ops(port);
    SystemClock clock;
    llrp::Server server(ops, clock, identity);
    if (const auto error = server.listen({o.listenHost, o.listenPort})) {
        std::cerr << "vq-uhf: llrp: " << *error << "\n";
        return kExitFailure;
    }
    const bool ipv6 = o.listenHost.find(':') != std::string::npos;
    std::cerr << "vq-uhf: llrp: serving COM" << port.handle() << " (" << port.device() << ") on "
              << (ipv6 ? "[" + o.listenHost + "]" : o.listenHost) << ":" << server.port() << "\n";
    server.run([] { return stopSignal() != 0; },
               [](const std::string& line) { std::cerr << "vq-uhf: llrp: " << line << "\n"; });
    const llrp::ServerCounts c = server.counts();
    std::cerr << "vq-uhf: llrp: " << c.clients << " clients (" << c.refusedClients << " refused), "
              << c.reportsSent << " reports with " << c.tagsSent << " tags sent, "
              << c.droppedMessages << " messages with " << c.droppedTags
              << " tags dropped; report latency p50 " << c.latencyP50Us << " us, p99 "
              << c.latencyP99Us << " us\n";
    return 0;
}

} // namespace vq::cli
