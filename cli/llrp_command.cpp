// vq-uhf llrp: the reader as an LLRP reader on TCP. The LLRP server (llrp/) runs the protocol
// and the ROSpecs; here it gets the reader through the driver, one Gen2 inventory round at a
// time, as `inventory` does.
#include "commands.h"

#include "command_support.h"

#include "UHFReader_DLL_Head.h"
#include "base/version.h"
#include "llrp/server.h"
#include "protocol/codes.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"
#include "vq_uhf_ext.h"

#include <array>
#include <iostream>
#include <vector>

namespace vq::cli {

namespace {

// Adapts the open port to the interface the LLRP server calls: every operation makes one driver
// call and turns its result code into a Round, a TagResult or an error text. The port is held by
// reference and must outlive this object. The list buffer is reused from round to round without a
// lock, so two inventories must not run at the same time.
class DriverOps : public llrp::ReaderOps {
public:
    explicit DriverOps(OpenPort& port) : port_(port), list_(proto::kInventoryListSize) {}

    Round inventory() override {
        std::int32_t total = 0, count = 0;
        const std::int32_t r =
            Inventory_G2(port_.address(), list_.data(), &total, &count, port_.handle());
        Round round;
        // Whether the list is usable depends on the result code, and a nonzero code may still
        // carry records. Any other code gives a failed round with the driver's text and no EPCs.
        if (!proto::inventoryResultCarriesRecords(r)) {
            round.ok = false;
            round.error = codeText(r) + lastErrorDetail();
            return round;
        }
        // Each EPC is copied out, because the next round overwrites list_.
        for (const auto epc : proto::inventoryListEpcs(r, list_, total, count)) {
            round.epcs.emplace_back(epc.begin(), epc.end());
        }
        return round;
    }

    // An empty optional means success; otherwise the text says why the driver refused.
    std::optional<std::string> setPower(std::uint8_t dBm) override {
        const std::int32_t r = SetPowerDbm(port_.address(), dBm, port_.handle());
        if (r != 0) {
            return codeText(r) + lastErrorDetail();
        }
        return std::nullopt;
    }

    TagResult readWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank,
                        std::uint8_t wordPtr, std::uint8_t count, std::uint32_t password) override {
        auto target = targetOf(epc);
        auto pw = passwordBytes(password);
        // count is in 16-bit words, the buffer in bytes: 3 words need 6 bytes.
        std::vector<std::uint8_t> data(2u * count);
        std::int32_t tagError = 0;
        // The length passed is that of epc, not of target: an empty EPC goes out as length 0,
        // although its buffer holds one byte.
        const std::int32_t r = ReadCard_G2(
            port_.address(), target.data(), bank, wordPtr, count, pw.data(), 0, 0, 0, data.data(),
            static_cast<std::uint8_t>(epc.size()), &tagError, port_.handle());
        TagResult t = resultOf(r, tagError);
        if (t.outcome == TagResult::Outcome::Ok) {
            // The tag's bytes come high byte first, so 0x12 0x34 becomes the word 0x1234. After a
            // failed read words stays empty, and the buffer's zeros are not taken for data.
            for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
                t.words.push_back(static_cast<std::uint16_t>((data[i] << 8) | data[i + 1]));
            }
        }
        return t;
    }

    TagResult writeWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank,
                         std::uint8_t wordPtr, const std::vector<std::uint16_t>& words,
                         std::uint32_t password) override {
        auto target = targetOf(epc);
        auto pw = passwordBytes(password);
        std::vector<std::uint8_t> data;
        // The reverse of readWords: 0x1234 is sent as 0x12 0x34. The byte count goes to the driver
        // in one byte, so at most 127 words fit in a call.
        for (const std::uint16_t w : words) {
            data.push_back(static_cast<std::uint8_t>(w >> 8));
            data.push_back(static_cast<std::uint8_t>(w));
        }
        std::int32_t tagError = 0;
        const std::int32_t r =
            WriteCard_G2(port_.address(), target.data(), bank, wordPtr,
                         static_cast<std::uint8_t>(data.size()), data.data(), pw.data(), 0, 0, 0, 0,
                         static_cast<std::uint8_t>(epc.size()), &tagError, port_.handle());
        return resultOf(r, tagError);
    }

    // area and level go to the driver unchanged, so the caller must already have them in the
    // driver's coding.
    TagResult lock(const std::vector<std::uint8_t>& epc, std::uint8_t area, std::uint8_t level,
                   std::uint32_t password) override {
        auto target = targetOf(epc);
        auto pw = passwordBytes(password);
        std::int32_t tagError = 0;
        const std::int32_t r =
            SetCardProtect_G2(port_.address(), target.data(), area, level, pw.data(), 0, 0, 0,
                              static_cast<std::uint8_t>(epc.size()), &tagError, port_.handle());
        return resultOf(r, tagError);
    }

    // Takes the tag's kill password, not the access password the other operations use. A Gen2 kill
    // is permanent, so a successful call cannot be undone.
    TagResult kill(const std::vector<std::uint8_t>& epc, std::uint32_t killPassword) override {
        auto target = targetOf(epc);
        auto pw = passwordBytes(killPassword);
        std::int32_t tagError = 0;
        const std::int32_t r =
            DestroyCard_G2(port_.address(), target.data(), pw.data(), 0, 0, 0,
                           static_cast<std::uint8_t>(epc.size()), &tagError, port_.handle());
        return resultOf(r, tagError);
    }

private:
    // The driver wants a buffer also for an empty EPC.
    static std::vector<std::uint8_t> targetOf(const std::vector<std::uint8_t>& epc) {
        return epc.empty() ? std::vector<std::uint8_t>(1) : epc;
    }
    // Most significant byte first: 0x12345678 becomes 12 34 56 78.
    static std::array<std::uint8_t, 4> passwordBytes(std::uint32_t p) {
        return {static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16),
                static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
    }
    // Success returns a default TagResult, so its default outcome has to be Ok; readWords relies
    // on that before it unpacks data. A wrong access password counts as a tag error with code 0,
    // because tagError is used only with the TagError status. Codes not named here become
    // ReaderError, and their number is not passed on.
    static TagResult resultOf(std::int32_t r, std::int32_t tagError) {
        TagResult t;
        if (r == proto::status::Ok) {
            return t;
        }
        if (r == proto::status::TagError || r == proto::status::AccessPasswordError) {
            t.outcome = TagResult::Outcome::TagError;
            t.tagError = r == proto::status::TagError ? static_cast<std::uint8_t>(tagError) : 0;
        } else if (r == proto::status::NoTag) {
            t.outcome = TagResult::Outcome::NoTag;
        } else {
            t.outcome = TagResult::Outcome::ReaderError;
        }
        return t;
    }

    OpenPort& port_;
    std::vector<std::uint8_t> list_;
};

// Uptime comes from the steady clock, which never runs backwards, so intervals are to be measured
// with it. UTC comes from the system clock, which can jump when the machine's time is set.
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

// Opens the port, asks the reader who it is, then serves LLRP until a stop signal and prints the
// totals. The reader is queried before the server listens, so a reader that does not answer ends
// the command before any client can connect.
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
    // A reader reporting more than kMaxPower is shown to clients at that limit, so powerDbm never
    // exceeds maxPowerDbm.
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

    // The order of declaration matters: the server is given ops and clock, and being declared last
    // it is destroyed first. ops in turn refers to port.
    DriverOps ops(port);
    SystemClock clock;
    llrp::Server server(ops, clock, identity);
    if (const auto error = server.listen({o.listenHost, o.listenPort})) {
        std::cerr << "vq-uhf: llrp: " << *error << "\n";
        return kExitFailure;
    }
    // A colon in the host marks an IPv6 address, which needs brackets to keep it apart from the
    // port: ::1 with port 5084 is printed as [::1]:5084.
    const bool ipv6 = o.listenHost.find(':') != std::string::npos;
    std::cerr << "vq-uhf: llrp: serving COM" << port.handle() << " (" << port.device() << ") on "
              << (ipv6 ? "[" + o.listenHost + "]" : o.listenHost) << ":" << server.port() << "\n";
    // Blocks until the first callback reports a stop signal; the second one writes the server's
    // log lines to stderr. The counts are read after it returns, so they cover the whole run.
    server.run([] { return stopSignal() != 0; },
               [](const std::string& line) { std::cerr << "vq-uhf: llrp: " << line << "\n"; });
    const llrp::ServerCounts c = server.counts();
    std::cerr << "vq-uhf: llrp: " << c.clients << " clients (" << c.refusedClients << " refused), "
              << c.reportsSent << " reports with " << c.tagsSent << " tags sent, "
              << c.droppedMessages << " messages with " << c.droppedTags
              << " tags dropped; report latency p50 " << c.latencyP50Us << " us, p99 "
              << c.latencyP99Us << " us\n";
    // Dropped messages and refused clients show only in the line above; they do not change the
    // exit status.
    return 0;
}

} // namespace vq::cli
