// The LLRP reader in front of one single-antenna Gen2 reader: ROSpecs and their triggers, the
// reports, the configuration, events and keepalives. It owns no socket and no serial line: the
// server hands it each message from the client and takes what it has to send, and it reaches
// the device only through ReaderOps and time only through LlrpClock, so tests drive it with
// fakes. Qt-free.
#pragma once

#include "llrp/codec.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vq::llrp {

using Micros = std::chrono::microseconds;

class LlrpClock {
public:
    virtual ~LlrpClock() = default;
    virtual Micros uptime() = 0; // monotonic, for triggers and durations
    virtual Micros utc() = 0;    // since 1970, for timestamps in reports and events
};

// What the reader can do with the device. Calls block until the device answered.
class ReaderOps {
public:
    virtual ~ReaderOps() = default;
    struct Round {
        bool ok = true;
        std::vector<std::vector<std::uint8_t>> epcs; // in the order the device gave them
        std::string error;                           // why the round failed
    };
    // One Gen2 inventory round.
    virtual Round inventory() = 0;
    // Transmit power, 0 to the device's maximum in dBm; the error text, or nothing when set.
    virtual std::optional<std::string> setPower(std::uint8_t dBm) = 0;

    // Operations on the one tag with this EPC (Gen2 banks 0-3, lock areas kill, access, EPC,
    // TID, user and levels open, perma-open, secured, perma-secured as the driver numbers them).
    struct TagResult {
        enum class Outcome { Ok, TagError, NoTag, ReaderError } outcome = Outcome::Ok;
        std::uint8_t tagError = 0;        // the Gen2 error code with TagError
        std::vector<std::uint16_t> words; // what a read gave
    };
    virtual TagResult readWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank,
                                std::uint8_t wordPtr, std::uint8_t count,
                                std::uint32_t password) = 0;
    virtual TagResult writeWords(const std::vector<std::uint8_t>& epc, std::uint8_t bank,
                                 std::uint8_t wordPtr, const std::vector<std::uint16_t>& words,
                                 std::uint32_t password) = 0;
    virtual TagResult lock(const std::vector<std::uint8_t>& epc, std::uint8_t area,
                           std::uint8_t level, std::uint32_t password) = 0;
    virtual TagResult kill(const std::vector<std::uint8_t>& epc, std::uint32_t killPassword) = 0;
};

struct ReaderIdentity {
    std::string firmware = "vq-uhf";
    std::uint32_t manufacturer = 0; // IANA private enterprise number; 0: none registered
    std::uint32_t model = 0;
    std::vector<std::uint8_t> readerId = std::vector<std::uint8_t>(8, 0); // EUI-64 form
    std::uint8_t maxPowerDbm = 30;
    std::uint8_t powerDbm = 30; // the device's power when the server started
};

class Reader {
public:
    Reader(ReaderOps& ops, LlrpClock& clock, ReaderIdentity identity);

    // A client connected: the reader greets it with the connection event.
    void clientConnected();
    // The client went away: an active ROSpec stops, nothing more is sent.
    void clientLeft();
    // One whole message from the client (the framer's output).
    void receive(std::span<const std::uint8_t> bytes);
    // The work due now: starts and stops by trigger, one inventory round while an ROSpec is
    // active, keepalives. Returns how long until more work is due (nothing: only a message
    // can bring work).
    std::optional<Micros> step();
    // The messages to send, oldest first.
    std::vector<Message> takeOutput();
    // The client asked to close (after the output so far is sent).
    bool closeRequested() const { return closeRequested_; }
    bool connected() const { return connected_; }
    // ROSpec IDs with their state (val::Disabled, Inactive, Active), for tests and the log.
    std::map<std::uint32_t, std::uint8_t> roSpecStates() const;
    std::uint64_t roundsRun() const { return roundsRun_; }

    struct Seen {
        std::vector<std::uint8_t> epc;
        std::uint32_t roSpecId = 0;
        std::uint16_t specIndex = 0;
        std::uint16_t inventorySpecId = 0;
        Micros firstUtc{0}, lastUtc{0};
        std::uint32_t count = 0;
        std::uint32_t accessSpecId = 0; // an AccessSpec ran on the tag: its results follow
        std::vector<Param> opResults;
    };
    struct AccessSpecRec {
        std::uint32_t id = 0;
        bool active = false;
        std::uint32_t roSpecId = 0;   // 0: any
        std::uint16_t operations = 0; // left before it deletes itself; 0: no such limit
        // The tag: EPC bits from bit `pointer` of the EPC bank (32: the EPC's first bit).
        bool match = true;
        std::uint16_t pointer = 32;
        Value mask, data;
        std::vector<Param> ops;
        Param param;
    };
    struct ReportSpec {
        std::uint8_t trigger = val::ReportUponNTagsOrEndOfAISpec;
        std::uint16_t n = 0;
        std::vector<std::uint64_t> selector; // the ten flags of TagReportContentSelector
        Param param;                         // as given, for GET_ROSPECS / GET_READER_CONFIG
    };
    struct Observation {
        std::uint8_t type = 0;
        std::uint16_t tags = 0;
        std::uint16_t quietMs = 0;
        std::uint32_t timeoutMs = 0;
    };
    struct AISpecRun {
        std::uint8_t stop = val::AIStopNull;
        std::uint32_t durationMs = 0;
        Observation observation;
        std::uint16_t inventorySpecId = 0;
        std::optional<std::uint8_t> powerDbm;
    };
    struct ROSpecRec {
        std::uint32_t id = 0;
        std::uint8_t state = val::Disabled;
        std::uint8_t start = val::StartNull;
        std::uint32_t offsetMs = 0, periodMs = 0;
        std::uint8_t stop = val::StopNull;
        std::uint32_t durationMs = 0;
        std::vector<AISpecRun> aiSpecs;
        std::optional<ReportSpec> report;
        Param param;
        Micros nextStart{-1}; // periodic start due, -1: none
    };

private:
    void handle(const Message& m);
    void reply(std::uint16_t type, std::uint32_t id, const Fault& fault,
               std::vector<Param> extra = {});
    void send(Param body, std::uint32_t id);
    void event(Param data);
    bool eventEnabled(std::uint8_t type) const;

    void addROSpec(const Message& m);
    std::optional<Fault> parseROSpec(const Param& p, ROSpecRec& r) const;
    std::optional<Fault> parseReportSpec(const Param& p, std::vector<std::uint16_t> path,
                                         ReportSpec& r) const;
    std::optional<Fault> parseAntennaConfiguration(const Param& p, std::vector<std::uint16_t> path,
                                                   std::optional<std::uint8_t>& power) const;
    void roSpecCommand(const Message& m);
    void addAccessSpec(const Message& m);
    void accessSpecCommand(const Message& m);
    std::optional<Fault> parseAccessSpec(const Param& p, AccessSpecRec& a) const;
    bool targets(const AccessSpecRec& a, const std::vector<std::uint8_t>& epc) const;
    void runAccess(const ROSpecRec& r, Seen& seen);
    void getCapabilities(const Message& m);
    void getConfig(const Message& m);
    void setConfig(const Message& m);
    void resetConfig();

    void startROSpec(ROSpecRec& r);
    // scheduleNext: a periodic ROSpec waits for its next period (not after a disable or
    // the client leaving).
    void endROSpec(ROSpecRec& r, bool scheduleNext);
    void startAISpec(ROSpecRec& r);
    bool aiSpecDone(const ROSpecRec& r, Micros now) const;
    void runRound(ROSpecRec& r);
    void flushReport();
    const ReportSpec& reportSpecOf(const ROSpecRec& r) const;
    Param tagReport(const Seen& s, const std::vector<std::uint64_t>& selector) const;
    ROSpecRec* active();

    ReaderOps& ops_;
    LlrpClock& clock_;
    ReaderIdentity identity_;
    std::vector<Message> out_;
    std::uint32_t nextId_ = 1;
    bool connected_ = false;
    bool closeRequested_ = false;

    // Configuration.
    ReportSpec defaultReport_;
    std::map<std::uint16_t, bool> events_;
    std::uint8_t keepaliveType_ = val::KeepaliveNull;
    std::uint32_t keepaliveMs_ = 0;
    Micros nextKeepalive_{-1};
    std::uint8_t powerDbm_;
    std::uint32_t configState_ = 1;

    std::map<std::uint32_t, AccessSpecRec> accessSpecs_;
    std::vector<std::uint32_t> accessOrder_;
    std::map<std::uint32_t, ROSpecRec> roSpecs_;
    std::vector<std::uint32_t> order_; // ROSpec IDs in the order added

    // The active ROSpec's run.
    std::size_t aiIndex_ = 0;
    Micros roStart_{0}, aiStart_{0}, lastNewTag_{0};
    std::map<std::vector<std::uint8_t>, bool> aiTags_; // distinct tags of this AISpec
    std::vector<Seen> pending_;                        // not reported yet, one per tag and ROSpec
    std::map<std::vector<std::uint8_t>, std::size_t> pendingIndex_;
    std::uint64_t roundsRun_ = 0;
    bool lost_ = false;
    Micros retryAt_{0};
};

} // namespace vq::llrp
