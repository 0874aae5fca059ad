/*
 * Answers the LLRP requests of one client and runs the ROSpecs it adds on a single-antenna tag
 * reader. receive refuses what cannot be decoded or holds a vendor extension and passes the rest
 * to handle; the parse functions check a spec in full before it is stored. step, called again
 * after the wait it returns, moves on keepalives, due starts and the one active ROSpec, whose
 * inventory rounds gather tags in pending_ until flushReport turns them into a report. Answers,
 * events and reports all queue in out_ in the order they arise, and takeOutput hands them over.
 */
#include "llrp/reader.h"

#include <algorithm>

namespace vq::llrp {

namespace {

// What the capabilities promise; the checks below hold ROSpecs to it.
constexpr std::uint32_t kMaxROSpecs = 16;
constexpr std::uint32_t kMaxSpecsPerROSpec = 8;
constexpr std::uint32_t kMaxInventorySpecsPerAISpec = 1;
// The one antenna there is: the capabilities advertise it, antennaOk accepts it next to 0, and a
// tag report that asks for an antenna carries it.
constexpr std::uint16_t kAntenna = 1;
// The single entry of the mode table. parseAntennaConfiguration takes this index or 0 and refuses
// any other.
constexpr std::uint32_t kModeId = 1;
constexpr std::uint32_t kMaxAccessSpecs = 8;
constexpr std::uint32_t kMaxOpSpecsPerAccessSpec = 8;
// What the driver's tag calls take: a word address in a byte, at most 120 words.
constexpr std::uint16_t kMaxWordPointer = 255;
// Like kMaxWordPointer this has to stay below 256: runAccess narrows the word pointer and the read
// count to one byte each and relies on parseAccessSpec having refused larger values.
constexpr std::uint16_t kMaxWords = 120;
// The EPC bank's first EPC bit: CRC and PC come before it, and the inventory gives neither.
constexpr std::uint16_t kEpcFirstBit = 32;
// Tag reports waiting for GET_REPORT (trigger None) or the end of a long AISpec: one per tag,
// so only a field of more distinct tags than this loses some.
constexpr std::size_t kMaxPending = 10000;
// A lost device is asked again after this pause, not in a busy loop.
constexpr Micros kRetry{200'000};

// LLRP gives its periods and durations in milliseconds, the clock counts microseconds. The longest
// 32-bit period, 4294967295 ms, becomes about 4.3e12 microseconds, far inside the 64-bit range.
Micros ms(std::uint64_t n) {
    return Micros(static_cast<std::int64_t>(n) * 1000);
}

// In LLRP antenna ID 0 stands for all antennas, so with one antenna both 0 and 1 name the same
// thing.
bool antennaOk(std::uint64_t id) {
    return id == 0 || id == kAntenna;
}

std::string text(std::uint64_t n) {
    return std::to_string(n);
}

// Any vendor extension inside p: none is supported.
const Param* findCustom(const Param& p) {
    for (const Param& s : p.subs) {
        if (s.type == par::Custom) {
            return &p;
        }
        if (const Param* c = findCustom(s)) {
            return c;
        }
    }
    return nullptr;
}

// The response type of each request the reader answers.
std::optional<std::uint16_t> responseOf(std::uint16_t request) {
    switch (request) {
    case msg::GetReaderCapabilities:
        return msg::GetReaderCapabilitiesResponse;
    case msg::GetReaderConfig:
        return msg::GetReaderConfigResponse;
    case msg::SetReaderConfig:
        return msg::SetReaderConfigResponse;
    case msg::CloseConnection:
        return msg::CloseConnectionResponse;
    case msg::AddROSpec:
    case msg::DeleteROSpec:
    case msg::StartROSpec:
    case msg::StopROSpec:
    case msg::EnableROSpec:
    case msg::DisableROSpec:
    case msg::GetROSpecs:
    case msg::AddAccessSpec:
    case msg::DeleteAccessSpec:
    case msg::EnableAccessSpec:
    case msg::DisableAccessSpec:
    case msg::GetAccessSpecs:
        // LLRP numbers these responses ten above their requests: ADD_ROSPEC is 20 and its response
        // 30, ADD_ACCESSSPEC 40 and its response 50. A request that breaks this pattern needs its
        // own case above.
        return static_cast<std::uint16_t>(request + 10);
    default:
        return std::nullopt;
    }
}

// For faults with no parameter or field to point at: path and fieldNum stay empty, so the status
// carries just the code and the text.
Fault fault(std::uint16_t code, std::string text) {
    Fault f;
    f.code = code;
    f.text = std::move(text);
    return f;
}

} // namespace

Reader::Reader(ReaderOps& ops, LlrpClock& clock, ReaderIdentity identity)
    : ops_(ops), clock_(clock), identity_(std::move(identity)), powerDbm_(identity_.powerDbm) {
    // Sets the same defaults that a factory reset in setConfig restores, so a new reader and a
    // reset one report alike.
    resetConfig();
}

// Restores the report, event and keepalive settings. The transmit power is not touched here,
// because changing it needs a call to the device that can fail; setConfig deals with it. Stored
// ROSpecs and AccessSpecs stay as they are.
void Reader::resetConfig() {
    defaultReport_ = {};
    defaultReport_.trigger = val::ReportUponNTagsOrEndOfAISpec;
    // With n at 0 no tag count triggers a report; tags go out when an AISpec ends, when a ROSpec
    // ends or when the client sends GetReport.
    defaultReport_.n = 0;
    // ROSpecID, AntennaID, first and last seen, seen count: what this reader can fill in.
    defaultReport_.selector = {1, 0, 0, 1, 0, 0, 1, 1, 1, 0};
    // The parameter form is built from the same selector list that tagReport reads, so what
    // GetReaderConfig shows and what the reports contain agree. Change the two together.
    std::vector<Value> f(defaultReport_.selector.begin(), defaultReport_.selector.end());
    defaultReport_.param = Param(par::ROReportSpec, {defaultReport_.trigger, defaultReport_.n},
                                 {Param(par::TagReportContentSelector, std::move(f))});
    events_.clear();
    // Gives each event type an entry, on or off, since getConfig lists the map as it stands and a
    // type without an entry would be missing from the answer. ROSpec events and reader exceptions
    // start enabled, the others disabled.
    for (std::uint8_t t = val::EvUpstreamBufferFullWarning; t <= val::EvAntenna; ++t) {
        events_[t] = t == val::EvROSpecEvent || t == val::EvReaderException;
    }
    keepaliveType_ = val::KeepaliveNull;
    keepaliveMs_ = 0;
    // A negative time means that nothing is scheduled; step tests for it before comparing with the
    // clock. nextStart of a ROSpec uses the same convention.
    nextKeepalive_ = Micros(-1);
    // The counter tells a client that compares it with an earlier value that the configuration has
    // changed. A factory reset raises it here and again at the end of setConfig, so its value is
    // good for comparing, not for counting changes.
    ++configState_;
}

// Queues and does not transmit. The order of send calls is the order on the wire, which is why
// several callers below reply first and act afterwards.
void Reader::send(Param body, std::uint32_t id) {
    out_.push_back(Message{kVersion, id, std::move(body)});
}

// Puts the LLRPStatus first, where the standard has it, and the extra parameters after it in the
// given order. A default Fault reports success, so callers pass {} for it. The id is the request's
// own, which lets the client match the answer.
void Reader::reply(std::uint16_t type, std::uint32_t id, const Fault& f, std::vector<Param> extra) {
    Param body(type, {}, {statusParam(f)});
    for (Param& p : extra) {
        body.subs.push_back(std::move(p));
    }
    send(std::move(body), id);
}

// A type without an entry counts as disabled.
bool Reader::eventEnabled(std::uint8_t type) const {
    const auto it = events_.find(type);
    return it != events_.end() && it->second;
}

// Without a client the event is dropped, not stored for the next one. Whether the type is enabled
// is left to the caller, because the connection event has to go out whatever the settings say.
void Reader::event(Param data) {
    if (!connected_) {
        return;
    }
    Param d(par::ReaderEventNotificationData, {},
            {Param(par::UTCTimestamp, {static_cast<std::uint64_t>(clock_.utc().count())})});
    d.subs.push_back(std::move(data));
    // Messages the reader starts by itself take their IDs from nextId_, unlike replies, which
    // repeat the ID of the request.
    send(Param(msg::ReaderEventNotification, {}, {std::move(d)}), nextId_++);
}

void Reader::clientConnected() {
    // Has to be set before the event below, which event would otherwise drop.
    connected_ = true;
    closeRequested_ = false;
    event(Param(par::ConnectionAttemptEvent, {val::ConnSuccess}));
    // The period counts from the new connection. clientLeft stopped the timer but kept the type
    // and the period, so a keepalive set up by an earlier client goes on for this one.
    if (keepaliveType_ == val::KeepalivePeriodic) {
        nextKeepalive_ = clock_.uptime() + ms(keepaliveMs_);
    }
}

// Drops what was meant for the client and ends the active ROSpec, but keeps the stored specs, the
// configuration and the planned starts of ROSpecs that were waiting.
void Reader::clientLeft() {
    if (ROSpecRec* r = active()) {
        // Cleared before endROSpec so that its flush discards the gathered tags and its end event
        // is dropped, as nobody is left to receive them.
        connected_ = false;
        // Not rescheduled: the interrupted ROSpec, even a periodic one, runs again after a
        // StartROSpec, or after being disabled and enabled once more.
        endROSpec(*r, false);
        r->state = val::Inactive;
    }
    connected_ = false;
    out_.clear();
    pending_.clear();
    pendingIndex_.clear();
    nextKeepalive_ = Micros(-1);
}

// The swap leaves out_ empty, so each message is handed over once.
std::vector<Message> Reader::takeOutput() {
    std::vector<Message> out;
    out.swap(out_);
    return out;
}

std::map<std::uint32_t, std::uint8_t> Reader::roSpecStates() const {
    std::map<std::uint32_t, std::uint8_t> s;
    for (const auto& [id, r] : roSpecs_) {
        s[id] = r.state;
    }
    return s;
}

// At most one ROSpec is Active, because StartROSpec is refused while another runs and step starts
// one just when none does. The pointer refers into roSpecs_ and dies with the entry when that
// ROSpec is deleted.
Reader::ROSpecRec* Reader::active() {
    for (auto& [id, r] : roSpecs_) {
        if (r.state == val::Active) {
            return &r;
        }
    }
    return nullptr;
}

void Reader::receive(std::span<const std::uint8_t> bytes) {
    Decoded d = decode(bytes);
    const std::uint16_t type = d.message.type();
    if (!d.fault.ok()) {
        const auto response = responseOf(type);
        // A decode fault is reported in the response the client waits for, if the request has one.
        // An unsupported version is the exception: it goes out as ErrorMessage whatever the type
        // is.
        if (response && d.fault.code != status::M_UnsupportedVersion) {
            reply(*response, d.message.id, d.fault);
        } else {
            reply(msg::ErrorMessage, d.message.id, d.fault);
        }
        return;
    }
    // Runs ahead of the handlers, so none of them has to look for extensions. The whole tree is
    // searched, and an extension deep inside a ROSpec refuses the complete message.
    if (const Param* c = findCustom(d.message.body)) {
        // An extension directly in the message is a fault of the message. One further down is
        // reported against its direct parent alone: for an extension in an AISpec the path is
        // AISpec, without the ROSpec around it.
        Fault f =
            c == &d.message.body
                ? fault(status::M_UnsupportedParameter, "vendor extensions are not supported")
                : paramFault({c->type}, status::P_UnsupportedParameter,
                             "vendor extensions are not supported (in " + paramName(c->type) + ")");
        const auto response = responseOf(type);
        reply(response ? *response : std::uint16_t{msg::ErrorMessage}, d.message.id, f);
        return;
    }
    handle(d.message);
}

void Reader::handle(const Message& m) {
    switch (m.type()) {
    case msg::GetReaderCapabilities:
        getCapabilities(m);
        return;
    case msg::GetReaderConfig:
        getConfig(m);
        return;
    case msg::SetReaderConfig:
        setConfig(m);
        return;
    case msg::AddROSpec:
        addROSpec(m);
        return;
    case msg::DeleteROSpec:
    case msg::StartROSpec:
    case msg::StopROSpec:
    case msg::EnableROSpec:
    case msg::DisableROSpec:
        roSpecCommand(m);
        return;
    case msg::GetROSpecs: {
        std::vector<Param> specs;
        // order_ gives the sequence in which the ROSpecs were added, which the map, sorted by ID,
        // does not keep.
        for (std::uint32_t id : order_) {
            // Works on a copy. The stored parameter is the one the client sent, whose state field
            // says Disabled, so the current state is written into the copy before it goes out.
            Param p = roSpecs_.at(id).param;
            if (p.fields.size() > 2) {
                p.fields[2] = Value(roSpecs_.at(id).state);
            }
            specs.push_back(std::move(p));
        }
        reply(msg::GetROSpecsResponse, m.id, {}, std::move(specs));
        return;
    }
    case msg::GetAccessSpecs: {
        std::vector<Param> specs;
        for (std::uint32_t id : accessOrder_) {
            Param p = accessSpecs_.at(id).param;
            // Field 3 is the flag that parseAccessSpec demands to be 0 in a new AccessSpec; the
            // answer carries its present value instead.
            p.fields[3] = Value(accessSpecs_.at(id).active ? 1u : 0u);
            specs.push_back(std::move(p));
        }
        reply(msg::GetAccessSpecsResponse, m.id, {}, std::move(specs));
        return;
    }
    case msg::AddAccessSpec:
        addAccessSpec(m);
        return;
    case msg::DeleteAccessSpec:
    case msg::EnableAccessSpec:
    case msg::DisableAccessSpec:
        accessSpecCommand(m);
        return;
    case msg::GetReport:
        // The report is itself the answer. With no tags pending nothing is sent at all.
        flushReport();
        return;
    case msg::EnableEventsAndReports: // events and reports are never held back
    case msg::KeepaliveAck:
        return;
    case msg::CloseConnection:
        reply(msg::CloseConnectionResponse, m.id, {});
        // Set after the response is queued, so whoever acts on this flag finds the answer already
        // in the output and can send it before closing.
        closeRequested_ = true;
        return;
    default:
        reply(msg::ErrorMessage, m.id,
              fault(status::M_UnsupportedMessage,
                    messageName(m.type()) + " is not a request a reader accepts"));
        return;
    }
}

// Builds the parameter groups the client asked for, in a fixed order. The tables given here are
// promises: the power index, the sensitivity index and the mode in them have to match what
// parseAntennaConfiguration accepts.
void Reader::getCapabilities(const Message& m) {
    const auto what = m.body.num(0);
    if (what > val::CapAirProtocol) {
        reply(
            msg::GetReaderCapabilitiesResponse, m.id,
            fieldFault({}, 0, status::A_OutOfRange, "RequestedData " + text(what) + " is not 0-4"));
        return;
    }
    // True for the group asked for and, when everything is asked for, for each group.
    const auto want = [&](std::uint64_t c) { return what == val::CapAll || what == c; };
    std::vector<Param> caps;
    if (want(val::CapGeneral)) {
        Param g(par::GeneralDeviceCapabilities, {1, 0, 1, identity_.manufacturer, identity_.model,
                                                 Value::text(identity_.firmware)});
        // One entry with index 1, which is therefore the one receive sensitivity index that
        // parseAntennaConfiguration lets through.
        g.add(Param(par::ReceiveSensitivityTableEntry, {1, 0}));
        g.add(Param(par::GPIOCapabilities, {0, 0}));
        g.add(Param(par::PerAntennaAirProtocol, {kAntenna, Value::octets({val::ProtocolC1G2})}));
        caps.push_back(std::move(g));
    }
    if (want(val::CapLLRP)) {
        caps.push_back(
            Param(par::LLRPCapabilities,
                  {0, 0, 0, 0, 0, 1, 0, kMaxROSpecs, kMaxSpecsPerROSpec,
                   kMaxInventorySpecsPerAISpec, kMaxAccessSpecs, kMaxOpSpecsPerAccessSpec}));
    }
    if (want(val::CapRegulatory)) {
        Param band(par::UHFBandCapabilities);
        // Index i is i-1 dBm, in hundredths as the standard counts.
        for (std::uint16_t dbm = 0; dbm <= identity_.maxPowerDbm; ++dbm) {
            // Index 1 is 0 dBm and 30 dBm is index 31 with the value 3000. The offset of one is
            // undone in parseAntennaConfiguration and added again in getConfig, so the three must
            // change together.
            band.add(Param(par::TransmitPowerLevelTableEntry,
                           {static_cast<std::uint64_t>(dbm + 1), dbm * 100u}));
        }
        band.add(Param(par::FrequencyInformation, {0},
                       {Param(par::FixedFrequencyTable, {Value::list({915000})})}));
        band.add(Param(par::C1G2UHFRFModeTable, {},
                       {Param(par::C1G2UHFRFModeTableEntry,
                              {kModeId, 0, 1, 1, 0, 0, 40000, 1500, 25000, 25000, 0})}));
        // Country 0 and the unspecified standard: the band is what the device was set to.
        caps.push_back(Param(par::RegulatoryCapabilities, {0, 0}, {std::move(band)}));
    }
    if (want(val::CapAirProtocol)) {
        caps.push_back(Param(par::C1G2LLRPCapabilities, {0, 0, 0}));
    }
    reply(msg::GetReaderCapabilitiesResponse, m.id, {}, std::move(caps));
}

// Checks the antenna, the requested part and the port numbers first, then collects the parts the
// same way getCapabilities does. The answer shows the present state, including changes that
// running ROSpecs have made to the power.
void Reader::getConfig(const Message& m) {
    const auto antenna = m.body.num(0);
    const auto what = m.body.num(1);
    if (!antennaOk(antenna)) {
        reply(
            msg::GetReaderConfigResponse, m.id,
            fieldFault({}, 0, status::A_OutOfRange,
                       "antenna " + text(antenna) + " does not exist; this reader has antenna 1"));
        return;
    }
    if (what > val::CfgEventsAndReports) {
        reply(msg::GetReaderConfigResponse, m.id,
              fieldFault({}, 1, status::A_OutOfRange,
                         "RequestedData " + text(what) + " is not 0-11"));
        return;
    }
    if (m.body.num(2) != 0 || m.body.num(3) != 0) {
        // When both port numbers are set the first one is blamed, since the status has room for
        // one field.
        const std::uint16_t field = m.body.num(2) != 0 ? 2 : 3;
        reply(msg::GetReaderConfigResponse, m.id,
              fieldFault({}, field, status::A_OutOfRange, "this reader has no GPI or GPO ports"));
        return;
    }
    const auto want = [&](std::uint64_t c) { return what == val::CfgAll || what == c; };
    std::vector<Param> c;
    if (want(val::CfgIdentification)) {
        c.push_back(Param(par::Identification, {0, Value::octets(identity_.readerId)}));
    }
    if (want(val::CfgAntennaProperties)) {
        c.push_back(Param(par::AntennaProperties, {1, kAntenna, 0}));
    }
    if (want(val::CfgAntennaConfiguration)) {
        c.push_back(
            Param(par::AntennaConfiguration, {kAntenna},
                  {Param(par::RFReceiver, {1}),
                   Param(par::RFTransmitter, {0, 1, static_cast<std::uint64_t>(powerDbm_ + 1)}),
                   Param(par::C1G2InventoryCommand, {0})}));
    }
    if (want(val::CfgReaderEventNotificationSpec)) {
        Param notifications(par::ReaderEventNotificationSpec);
        for (const auto& [t, on] : events_) {
            notifications.add(Param(par::EventNotificationState, {t, on ? 1u : 0u}));
        }
        c.push_back(std::move(notifications));
    }
    if (want(val::CfgROReportSpec)) {
        // Sent back just as the client gave it, or as resetConfig built it, and not put together
        // again from the parsed values.
        c.push_back(defaultReport_.param);
    }
    if (want(val::CfgAccessReportSpec)) {
        c.push_back(Param(par::AccessReportSpec, {val::AccessReportWholeReport}));
    }
    if (want(val::CfgLLRPConfigurationStateValue)) {
        c.push_back(Param(par::LLRPConfigurationStateValue, {configState_}));
    }
    if (want(val::CfgKeepaliveSpec)) {
        c.push_back(Param(par::KeepaliveSpec, {keepaliveType_, keepaliveMs_}));
    }
    if (want(val::CfgEventsAndReports)) {
        c.push_back(Param(par::EventsAndReports, {0}));
    }
    reply(msg::GetReaderConfigResponse, m.id, {}, std::move(c));
}

// Shared by AISpecs and SetReaderConfig. The caller passes the path down to the parent, so the
// same fault reads ROSpec, AISpec, InventoryParameterSpec, AntennaConfiguration in one case and
// just AntennaConfiguration in the other. The power is the one value handed back; the remaining
// settings are checked and play no further part in a run.
std::optional<Fault> Reader::parseAntennaConfiguration(const Param& p,
                                                       std::vector<std::uint16_t> path,
                                                       std::optional<std::uint8_t>& power) const {
    path.push_back(par::AntennaConfiguration);
    if (!antennaOk(p.num(0))) {
        return fieldFault(path, 0, status::A_OutOfRange,
                          "antenna " + text(p.num(0)) +
                              " does not exist; this reader has antenna 1");
    }
    if (const Param* rx = p.sub(par::RFReceiver); rx != nullptr && rx->num(0) != 1) {
        // Each check extends its own copy of the path, so a fault names just the branch that leads
        // to it.
        auto q = path;
        q.push_back(par::RFReceiver);
        return fieldFault(q, 0, status::A_OutOfRange,
                          "receive sensitivity index " + text(rx->num(0)) + " is not 1");
    }
    if (const Param* tx = p.sub(par::RFTransmitter)) {
        auto q = path;
        q.push_back(par::RFTransmitter);
        const auto index = tx->num(2);
        // The lower bound matters for the subtraction below: index 0 would wrap around. With a
        // maximum of 30 dBm the valid indexes are 1 to 31, giving 0 to 30 dBm.
        if (index < 1 || index > identity_.maxPowerDbm + 1u) {
            return fieldFault(q, 2, status::A_OutOfRange,
                              "transmit power index " + text(index) + " is not 1-" +
                                  text(identity_.maxPowerDbm + 1u));
        }
        // Without an RFTransmitter, power keeps what the caller had in it, and with several
        // antenna configurations the last one that has a transmitter wins.
        power = static_cast<std::uint8_t>(index - 1);
    }
    for (const Param* cmd : p.all(par::C1G2InventoryCommand)) {
        auto q = path;
        q.push_back(par::C1G2InventoryCommand);
        if (cmd->num(0) != 0) {
            return fieldFault(q, 0, status::A_OutOfRange, "state-aware inventory is not supported");
        }
        if (!cmd->all(par::C1G2Filter).empty()) {
            q.push_back(par::C1G2Filter);
            return paramFault(q, status::P_UnsupportedParameter,
                              "inventory filters are not supported");
        }
        // Mode 0 is let through besides the table's own index, so a client that leaves the mode
        // unset is not refused.
        if (const Param* rf = cmd->sub(par::C1G2RFControl);
            rf != nullptr && rf->num(0) != 0 && rf->num(0) != kModeId) {
            q.push_back(par::C1G2RFControl);
            return fieldFault(q, 0, status::A_OutOfRange,
                              "mode " + text(rf->num(0)) + " is not in the mode table");
        }
        if (const Param* sc = cmd->sub(par::C1G2SingulationControl);
            sc != nullptr && sc->sub(par::C1G2TagInventoryStateAwareSingulationAction) != nullptr) {
            q.push_back(par::C1G2SingulationControl);
            q.push_back(par::C1G2TagInventoryStateAwareSingulationAction);
            return paramFault(q, status::P_UnsupportedParameter,
                              "state-aware singulation is not supported");
        }
    }
    return std::nullopt;
}

// Fills r as it goes, so r is complete only when no fault comes back; callers parse into a local
// and copy it after success.
std::optional<Fault> Reader::parseReportSpec(const Param& p, std::vector<std::uint16_t> path,
                                             ReportSpec& r) const {
    path.push_back(par::ROReportSpec);
    if (p.num(0) > val::ReportUponNTagsOrEndOfROSpec) {
        return fieldFault(path, 0, status::A_OutOfRange,
                          "ROReportTrigger " + text(p.num(0)) + " is not 0-2");
    }
    r.trigger = static_cast<std::uint8_t>(p.num(0));
    r.n = static_cast<std::uint16_t>(p.num(1));
    const Param* sel = p.sub(par::TagReportContentSelector);
    // The list always gets ten flags, in the order tagReport tests them. Without a content
    // selector they are all 0, and the reports then carry the EPC and any access results but none
    // of the optional parts.
    r.selector.clear();
    for (std::size_t i = 0; i < 10; ++i) {
        r.selector.push_back(sel != nullptr ? sel->num(i) : 0);
    }
    r.param = p;
    return std::nullopt;
}

// Turns the parameter tree into the flat record that step works with, and returns the first fault
// found. r may be half filled by then, so the caller must discard it. It expects the
// ROBoundarySpec, both of its triggers and the stop trigger of each AISpec to be present, since
// their pointers are used directly.
std::optional<Fault> Reader::parseROSpec(const Param& p, ROSpecRec& r) const {
    const std::vector<std::uint16_t> path = {par::ROSpec};
    r.id = static_cast<std::uint32_t>(p.num(0));
    // roSpecCommand takes 0 to mean all ROSpecs, and runAccess takes it to mean any ROSpec, so a
    // real ROSpec must not carry that ID.
    if (r.id == 0) {
        return fieldFault(path, 0, status::A_Invalid, "ROSpecID 0 is reserved");
    }
    if (p.num(1) > 7) {
        return fieldFault(path, 1, status::A_OutOfRange,
                          "priority " + text(p.num(1)) + " is not 0-7");
    }
    if (p.num(2) != val::Disabled) {
        return fieldFault(path, 2, status::A_Invalid, "a new ROSpec must be Disabled");
    }
    const Param* boundary = p.sub(par::ROBoundarySpec);
    const Param* start = boundary->sub(par::ROSpecStartTrigger);
    const Param* stop = boundary->sub(par::ROSpecStopTrigger);
    auto bpath = path;
    bpath.push_back(par::ROBoundarySpec);
    {
        auto q = bpath;
        q.push_back(par::ROSpecStartTrigger);
        r.start = static_cast<std::uint8_t>(start->num(0));
        if (r.start > val::StartPeriodic) {
            return fieldFault(q, 0, status::A_OutOfRange,
                              "start trigger " + text(r.start) +
                                  " is not supported (Null, Immediate, Periodic)");
        }
        // The offset counts from the moment of EnableROSpec, the period from the start of a run. A
        // period of 0 is accepted and gives a single run, because endROSpec then plans no further
        // start.
        if (r.start == val::StartPeriodic) {
            const Param* pv = start->sub(par::PeriodicTriggerValue);
            if (pv == nullptr) {
                q.push_back(par::PeriodicTriggerValue);
                return paramFault(q, status::P_MissingParameter,
                                  "a periodic start needs PeriodicTriggerValue");
            }
            if (pv->sub(par::UTCTimestamp) != nullptr) {
                q.push_back(par::PeriodicTriggerValue);
                q.push_back(par::UTCTimestamp);
                return paramFault(q, status::P_UnsupportedParameter,
                                  "a periodic start at a UTC time is not supported");
            }
            r.offsetMs = static_cast<std::uint32_t>(pv->num(0));
            r.periodMs = static_cast<std::uint32_t>(pv->num(1));
        }
        if (start->sub(par::GPITriggerValue) != nullptr) {
            q.push_back(par::GPITriggerValue);
            return paramFault(q, status::P_UnsupportedParameter, "this reader has no GPI ports");
        }
    }
    {
        auto q = bpath;
        q.push_back(par::ROSpecStopTrigger);
        r.stop = static_cast<std::uint8_t>(stop->num(0));
        if (r.stop > val::StopDuration) {
            return fieldFault(q, 0, status::A_OutOfRange,
                              "stop trigger " + text(r.stop) +
                                  " is not supported (Null, Duration)");
        }
        // Read for either stop type, but it ends the run only when the type is Duration.
        r.durationMs = static_cast<std::uint32_t>(stop->num(1));
        if (stop->sub(par::GPITriggerValue) != nullptr) {
            q.push_back(par::GPITriggerValue);
            return paramFault(q, status::P_UnsupportedParameter, "this reader has no GPI ports");
        }
    }
    std::size_t specs = 0;
    for (const Param& s : p.subs) {
        if (s.type == par::RFSurveySpec) {
            return paramFault({par::ROSpec, par::RFSurveySpec}, status::P_UnsupportedParameter,
                              "RF surveys are not supported");
        }
        // Other parameters in the ROSpec, such as the boundary and the report spec, are handled
        // outside this loop and must not count as specs.
        if (s.type != par::AISpec) {
            continue;
        }
        // Counts before it compares, so with a limit of 8 the ninth AISpec is the one refused.
        if (++specs > kMaxSpecsPerROSpec) {
            return paramFault({par::ROSpec, par::AISpec}, status::P_OverflowParameter,
                              "at most " + text(kMaxSpecsPerROSpec) + " AISpecs per ROSpec");
        }
        auto q = path;
        q.push_back(par::AISpec);
        AISpecRun a;
        for (std::size_t i = 0; i < s.fields[0].words.size(); ++i) {
            if (!antennaOk(s.fields[0].words[i])) {
                return fieldFault(q, 0, status::A_OutOfRange,
                                  "antenna " + text(s.fields[0].words[i]) +
                                      " does not exist; this reader has antenna 1 (0: all)");
            }
        }
        // An empty list would pass the loop above without a single check, so it needs a test of
        // its own.
        if (s.fields[0].words.empty()) {
            return fieldFault(q, 0, status::A_Invalid, "AntennaIDs is empty");
        }
        const Param* st = s.sub(par::AISpecStopTrigger);
        auto sq = q;
        sq.push_back(par::AISpecStopTrigger);
        a.stop = static_cast<std::uint8_t>(st->num(0));
        a.durationMs = static_cast<std::uint32_t>(st->num(1));
        if (a.stop == val::AIStopGPI || a.stop > val::AIStopTagObservation) {
            return fieldFault(sq, 0, status::A_OutOfRange,
                              "AISpec stop trigger " + text(a.stop) +
                                  " is not supported (Null, Duration, Tag observation)");
        }
        if (st->sub(par::GPITriggerValue) != nullptr) {
            sq.push_back(par::GPITriggerValue);
            return paramFault(sq, status::P_UnsupportedParameter, "this reader has no GPI ports");
        }
        if (a.stop == val::AIStopTagObservation) {
            const Param* ob = st->sub(par::TagObservationTrigger);
            sq.push_back(par::TagObservationTrigger);
            if (ob == nullptr) {
                return paramFault(sq, status::P_MissingParameter,
                                  "a tag observation stop needs TagObservationTrigger");
            }
            // Field 2, the number of attempts, is not read, because the triggers that count
            // attempts are refused just below.
            a.observation.type = static_cast<std::uint8_t>(ob->num(0));
            a.observation.tags = static_cast<std::uint16_t>(ob->num(1));
            a.observation.quietMs = static_cast<std::uint16_t>(ob->num(3));
            a.observation.timeoutMs = static_cast<std::uint32_t>(ob->num(4));
            if (a.observation.type > val::UponSeeingNoMoreNewTagsForTmsOrTimeout) {
                return fieldFault(sq, 0, status::A_OutOfRange,
                                  "tag observation trigger " + text(a.observation.type) +
                                      " is not supported (N tags, no more new tags for T ms)");
            }
        }
        const auto inv = s.all(par::InventoryParameterSpec);
        if (inv.size() > kMaxInventorySpecsPerAISpec) {
            q.push_back(par::InventoryParameterSpec);
            return paramFault(q, status::P_OverflowParameter,
                              "one InventoryParameterSpec per AISpec");
        }
        auto iq = q;
        iq.push_back(par::InventoryParameterSpec);
        // Takes the first entry directly, so at least one InventoryParameterSpec has to be there;
        // the check above only bounds the number from above.
        a.inventorySpecId = static_cast<std::uint16_t>(inv[0]->num(0));
        if (a.inventorySpecId == 0) {
            return fieldFault(iq, 0, status::A_Invalid, "InventoryParameterSpecID 0 is reserved");
        }
        if (inv[0]->num(1) != val::ProtocolC1G2) {
            return fieldFault(iq, 1, status::A_OutOfRange,
                              "protocol " + text(inv[0]->num(1)) + " is not C1G2 (1)");
        }
        // powerDbm stays empty unless an antenna configuration sets it, and the AISpec then runs
        // with whatever power is in force when it starts.
        for (const Param* ac : inv[0]->all(par::AntennaConfiguration)) {
            if (auto f = parseAntennaConfiguration(*ac, iq, a.powerDbm)) {
                return f;
            }
        }
        r.aiSpecs.push_back(a);
    }
    if (const Param* rs = p.sub(par::ROReportSpec)) {
        ReportSpec report;
        if (auto f = parseReportSpec(*rs, path, report)) {
            return f;
        }
        // Stays empty when the ROSpec has no report spec of its own. reportSpecOf then looks up
        // the default at the time of use, so a later SetReaderConfig also changes how this ROSpec
        // reports.
        r.report = report;
    }
    r.param = p;
    return std::nullopt;
}

// Parses into a local record and stores it only after all checks, so a refused ROSpec leaves no
// trace. The spec itself is checked first, then a duplicate ID, then the room for one more.
void Reader::addROSpec(const Message& m) {
    ROSpecRec r;
    if (auto f = parseROSpec(*m.body.sub(par::ROSpec), r)) {
        reply(msg::AddROSpecResponse, m.id, *f);
        return;
    }
    if (roSpecs_.count(r.id) != 0) {
        reply(msg::AddROSpecResponse, m.id,
              fieldFault({par::ROSpec}, 0, status::A_Invalid,
                         "ROSpec " + text(r.id) + " exists already"));
        return;
    }
    if (roSpecs_.size() >= kMaxROSpecs) {
        reply(msg::AddROSpecResponse, m.id,
              paramFault({par::ROSpec}, status::P_OverflowParameter,
                         "this reader holds at most " + text(kMaxROSpecs) + " ROSpecs"));
        return;
    }
    // order_ and roSpecs_ must hold the same IDs: the loops over order_ look each one up with at,
    // which throws for an ID the map lacks.
    order_.push_back(r.id);
    roSpecs_.emplace(r.id, std::move(r));
    reply(msg::AddROSpecResponse, m.id, {});
}

// Carries out the five commands that name a ROSpec by ID. Delete, enable and disable share the
// reply at the end; start and stop reply on their own, because their response has to come before
// the event they cause.
void Reader::roSpecCommand(const Message& m) {
    const auto id = static_cast<std::uint32_t>(m.body.num(0));
    const auto response = *responseOf(m.type());
    // ID 0 means all for these three commands. For start and stop it falls through to the check
    // below and is refused, as no stored ROSpec has ID 0.
    const bool all = id == 0 && (m.type() == msg::DeleteROSpec || m.type() == msg::EnableROSpec ||
                                 m.type() == msg::DisableROSpec);
    if (!all && roSpecs_.count(id) == 0) {
        reply(response, m.id,
              fieldFault({}, 0, status::A_Invalid, "there is no ROSpec " + text(id)));
        return;
    }
    // A copy on purpose: deleting removes entries from order_ while this list is being walked.
    std::vector<std::uint32_t> ids = all ? order_ : std::vector<std::uint32_t>{id};
    const Micros now = clock_.uptime();
    switch (m.type()) {
    case msg::DeleteROSpec:
        for (std::uint32_t i : ids) {
            ROSpecRec& r = roSpecs_.at(i);
            // The run is ended while the ROSpec is still in the map, so flushReport can look up
            // its report settings. After the erase the last tags would be reported with the
            // default selector.
            if (r.state == val::Active) {
                endROSpec(r, false);
            }
            roSpecs_.erase(i);
            order_.erase(std::remove(order_.begin(), order_.end(), i), order_.end());
        }
        break;
    case msg::EnableROSpec:
        for (std::uint32_t i : ids) {
            ROSpecRec& r = roSpecs_.at(i);
            // One that is already enabled keeps its state and its planned start, so enabling all
            // again does not restart the offset of a waiting ROSpec or disturb a running one.
            if (r.state != val::Disabled) {
                continue;
            }
            r.state = val::Inactive;
            // A ROSpec enabled at 10 s with an offset of 500 ms starts at 10.5 s, and an immediate
            // one is due at once. With the Null trigger it stays at -1, which step passes over,
            // and waits for StartROSpec.
            r.nextStart = r.start == val::StartPeriodic    ? now + ms(r.offsetMs)
                          : r.start == val::StartImmediate ? now
                                                           : Micros(-1);
        }
        // Immediate starts happen on the next step, so the response goes out first.
        break;
    case msg::DisableROSpec:
        for (std::uint32_t i : ids) {
            ROSpecRec& r = roSpecs_.at(i);
            if (r.state == val::Active) {
                endROSpec(r, false);
            }
            // Has to follow endROSpec, which leaves the state at Inactive.
            r.state = val::Disabled;
            r.nextStart = Micros(-1);
        }
        break;
    case msg::StartROSpec: {
        ROSpecRec& r = roSpecs_.at(id);
        if (r.state == val::Disabled) {
            reply(response, m.id,
                  fieldFault({}, 0, status::A_Invalid, "ROSpec " + text(id) + " is not enabled"));
            return;
        }
        if (r.state == val::Active) {
            reply(
                response, m.id,
                fieldFault({}, 0, status::A_Invalid, "ROSpec " + text(id) + " is active already"));
            return;
        }
        if (ROSpecRec* other = active()) {
            reply(response, m.id,
                  fieldFault({}, 0, status::A_Invalid,
                             "ROSpec " + text(other->id) +
                                 " is active; this reader runs one at a time"));
            return;
        }
        // Queued before the start so the client reads the response ahead of the start event. The
        // same holds for the stop below.
        reply(response, m.id, {});
        startROSpec(r);
        return;
    }
    case msg::StopROSpec: {
        ROSpecRec& r = roSpecs_.at(id);
        if (r.state != val::Active) {
            reply(response, m.id,
                  fieldFault({}, 0, status::A_Invalid, "ROSpec " + text(id) + " is not active"));
            return;
        }
        reply(response, m.id, {});
        // Unlike disable and delete, a stop lets a periodic ROSpec plan its next start: the client
        // ends this run, not the schedule.
        endROSpec(r, true);
        return;
    }
    default:
        break;
    }
    reply(response, m.id, {});
}

// Checks the target tag and each operation, so that runAccess can cast and index without tests of
// its own. As in parseROSpec the record may be half filled when a fault comes back. The stop
// trigger, the command, its C1G2TagSpec and one target in it are expected to be present.
std::optional<Fault> Reader::parseAccessSpec(const Param& p, AccessSpecRec& a) const {
    const std::vector<std::uint16_t> path = {par::AccessSpec};
    a.id = static_cast<std::uint32_t>(p.num(0));
    if (a.id == 0) {
        return fieldFault(path, 0, status::A_Invalid, "AccessSpecID 0 is reserved");
    }
    if (!antennaOk(p.num(1))) {
        return fieldFault(path, 1, status::A_OutOfRange,
                          "antenna " + text(p.num(1)) +
                              " does not exist; this reader has antenna 1 (0: all)");
    }
    if (p.num(2) != val::ProtocolC1G2) {
        return fieldFault(path, 2, status::A_OutOfRange,
                          "protocol " + text(p.num(2)) + " is not C1G2 (1)");
    }
    if (p.num(3) != 0) {
        return fieldFault(path, 3, status::A_Invalid, "a new AccessSpec must be Disabled");
    }
    // 0 stands for any ROSpec. The ID is not looked up, so an AccessSpec may be added before the
    // ROSpec it belongs to.
    a.roSpecId = static_cast<std::uint32_t>(p.num(4));
    const Param* stop = p.sub(par::AccessSpecStopTrigger);
    if (stop->num(0) > val::AccessStopOperationCount) {
        return fieldFault({par::AccessSpec, par::AccessSpecStopTrigger}, 0, status::A_OutOfRange,
                          "AccessSpec stop trigger " + text(stop->num(0)) + " is not 0-1");
    }
    // A count of 0 is refused because a.operations equal to 0 already means no limit in runAccess,
    // the case of the Null trigger.
    if (stop->num(0) == val::AccessStopOperationCount) {
        if (stop->num(1) == 0) {
            return fieldFault({par::AccessSpec, par::AccessSpecStopTrigger}, 1,
                              status::A_OutOfRange, "an operation count stop needs a count");
        }
        a.operations = static_cast<std::uint16_t>(stop->num(1));
    }
    if (const Param* rs = p.sub(par::AccessReportSpec);
        rs != nullptr && rs->num(0) != val::AccessReportWholeReport) {
        return fieldFault({par::AccessSpec, par::AccessReportSpec}, 0, status::A_OutOfRange,
                          "results come with the tag's report (Whole_Report) only");
    }
    const Param* cmd = p.sub(par::AccessCommand);
    std::vector<std::uint16_t> cpath = {par::AccessSpec, par::AccessCommand};
    const auto targets = cmd->sub(par::C1G2TagSpec)->all(par::C1G2TargetTag);
    auto tpath = cpath;
    tpath.push_back(par::C1G2TagSpec);
    if (targets.size() > 1) {
        tpath.push_back(par::C1G2TargetTag);
        return paramFault(tpath, status::P_UnsupportedParameter,
                          "one C1G2TargetTag: the tag by its EPC");
    }
    tpath.push_back(par::C1G2TargetTag);
    const Param& t = *targets[0];
    if (t.num(0) != 1) {
        return fieldFault(tpath, 0, status::A_OutOfRange,
                          "the tag is targeted by its EPC bank (MB 1) only");
    }
    a.match = t.num(1) != 0;
    a.pointer = static_cast<std::uint16_t>(t.num(2));
    a.mask = t.fields[3];
    a.data = t.fields[4];
    // targets subtracts 32 from the pointer to get an EPC bit, so a smaller value would count from
    // before the EPC. An empty mask compares no bits, and its pointer does not matter.
    if (a.mask.bitCount != 0 && a.pointer < kEpcFirstBit) {
        return fieldFault(tpath, 2, status::A_OutOfRange,
                          "the pointer must be 32 or more: the EPC's bits");
    }
    // Each mask bit is compared with the data bit at the same place, so the two must be equally
    // long.
    if (a.mask.bitCount != a.data.bitCount) {
        return fieldFault(tpath, 4, status::A_Invalid, "TagData and TagMask differ in length");
    }
    std::size_t ops = 0;
    for (const Param& op : cmd->subs) {
        if (op.type == par::C1G2TagSpec) {
            continue;
        }
        auto opath = cpath;
        opath.push_back(op.type);
        // The C1G2TagSpec was skipped above and does not count towards the limit. The ninth
        // operation is refused with the path down to its own type.
        if (++ops > kMaxOpSpecsPerAccessSpec) {
            return paramFault(opath, status::P_OverflowParameter,
                              "at most " + text(kMaxOpSpecsPerAccessSpec) +
                                  " operations per AccessSpec");
        }
        switch (op.type) {
        case par::C1G2Read:
        case par::C1G2Write: {
            if (op.num(2) > 3) {
                return fieldFault(opath, 2, status::A_OutOfRange,
                                  "bank " + text(op.num(2)) + " is not 0-3");
            }
            if (op.num(3) > kMaxWordPointer) {
                return fieldFault(opath, 3, status::A_OutOfRange,
                                  "word pointer " + text(op.num(3)) + " is beyond " +
                                      text(kMaxWordPointer));
            }
            // A read states its word count, while a write takes it from the data it carries.
            const std::size_t words =
                op.type == par::C1G2Read ? op.num(4) : op.fields[4].words.size();
            // A count of 0 in a read asks for everything to the end of the bank in LLRP, which is
            // why the message mentions it for reads alone.
            if (words == 0 || words > kMaxWords) {
                return fieldFault(opath, 4, status::A_OutOfRange,
                                  text(words) + " words: 1-" + text(kMaxWords) +
                                      (words == 0 && op.type == par::C1G2Read
                                           ? " (a whole bank is not read)"
                                           : ""));
            }
            break;
        }
        case par::C1G2Lock:
            for (const Param* payload : op.all(par::C1G2LockPayload)) {
                // The privilege later indexes the four entries of kLevel in runAccess, so values
                // above 3 must not get past this point.
                if (payload->num(0) > 3 || payload->num(1) > 4) {
                    return fieldFault(
                        {par::AccessSpec, par::AccessCommand, par::C1G2Lock, par::C1G2LockPayload},
                        payload->num(0) > 3 ? 0 : 1, status::A_OutOfRange,
                        "privilege 0-3 and data field 0-4");
                }
            }
            break;
        case par::C1G2Kill:
            break;
        default:
            return paramFault(opath, status::P_UnsupportedParameter,
                              paramName(op.type) + " is not supported (read, write, lock, kill)");
        }
        a.ops.push_back(op);
    }
    a.param = p;
    return std::nullopt;
}

// Follows the same pattern as addROSpec: parse, then duplicate, then room, and store last.
// accessOrder_ and accessSpecs_ have to stay in step as well.
void Reader::addAccessSpec(const Message& m) {
    AccessSpecRec a;
    if (auto f = parseAccessSpec(*m.body.sub(par::AccessSpec), a)) {
        reply(msg::AddAccessSpecResponse, m.id, *f);
        return;
    }
    if (accessSpecs_.count(a.id) != 0) {
        reply(msg::AddAccessSpecResponse, m.id,
              fieldFault({par::AccessSpec}, 0, status::A_Invalid,
                         "AccessSpec " + text(a.id) + " exists already"));
        return;
    }
    if (accessSpecs_.size() >= kMaxAccessSpecs) {
        reply(msg::AddAccessSpecResponse, m.id,
              paramFault({par::AccessSpec}, status::P_OverflowParameter,
                         "this reader holds at most " + text(kMaxAccessSpecs) + " AccessSpecs"));
        return;
    }
    // The order of adding also decides precedence: runAccess uses the first AccessSpec in this
    // list that fits a tag.
    accessOrder_.push_back(a.id);
    accessSpecs_.emplace(a.id, std::move(a));
    reply(msg::AddAccessSpecResponse, m.id, {});
}

// Unlike the ROSpec commands, all three here take ID 0 as all, so the type needs no test. With no
// AccessSpec stored, ID 0 succeeds and does nothing.
void Reader::accessSpecCommand(const Message& m) {
    const auto id = static_cast<std::uint32_t>(m.body.num(0));
    const auto response = *responseOf(m.type());
    if (id != 0 && accessSpecs_.count(id) == 0) {
        reply(response, m.id,
              fieldFault({}, 0, status::A_Invalid, "there is no AccessSpec " + text(id)));
        return;
    }
    // Copied for the same reason as in roSpecCommand: the delete branch shortens accessOrder_
    // during the loop.
    const std::vector<std::uint32_t> ids = id == 0 ? accessOrder_ : std::vector<std::uint32_t>{id};
    for (std::uint32_t i : ids) {
        if (m.type() == msg::DeleteAccessSpec) {
            accessSpecs_.erase(i);
            accessOrder_.erase(std::remove(accessOrder_.begin(), accessOrder_.end(), i),
                               accessOrder_.end());
        } else {
            accessSpecs_.at(i).active = m.type() == msg::EnableAccessSpec;
        }
    }
    reply(response, m.id, {});
}

// Compares the EPC with the data under the mask and then applies the match flag. An empty mask
// counts as equal, so it targets each tag when match is set and none when it is not.
bool Reader::targets(const AccessSpecRec& a, const std::vector<std::uint8_t>& epc) const {
    bool equal = true;
    for (std::size_t i = 0; i < a.mask.bitCount; ++i) {
        const auto bitOf = [](const std::vector<std::uint8_t>& b, std::size_t n) {
            // Bits count from the most significant one of the first byte: bit 11 is in byte 1,
            // shifted right by 7 - 3 = 4. A bit beyond the end reads as 0.
            return n / 8 < b.size() && ((b[n / 8] >> (7 - n % 8)) & 1u) != 0;
        };
        // A mask bit of 0 means this place does not matter.
        if (!bitOf(a.mask.bytes, i)) {
            continue;
        }
        // With pointer 40 and i at 3 this is EPC bit 11. A place past the end of a short EPC
        // counts as a difference, not as a 0 bit, so the mask never equals a tag too short for it.
        const std::size_t at = a.pointer - kEpcFirstBit + i;
        if (at >= epc.size() * 8 || bitOf(epc, at) != bitOf(a.data.bytes, i)) {
            equal = false;
            break;
        }
    }
    // With match unset the tags that differ are the targeted ones.
    return equal == a.match;
}

// Runs the operations of one AccessSpec on a tag and stores their results in seen, from where
// tagReport copies them. seen must be the entry in pending_ and not a copy, or the results are
// lost.
void Reader::runAccess(const ROSpecRec& r, Seen& seen) {
    using Outcome = ReaderOps::TagResult::Outcome;
    for (std::uint32_t id : accessOrder_) {
        AccessSpecRec& a = accessSpecs_.at(id);
        // Skips AccessSpecs that are disabled, bound to another ROSpec or aimed at other tags, and
        // goes on to the next in order.
        if (!a.active || (a.roSpecId != 0 && a.roSpecId != r.id) || !targets(a, seen.epc)) {
            continue;
        }
        // Set before the operations, so the report names the AccessSpec even when its first
        // operation fails.
        seen.accessSpecId = a.id;
        for (const Param& op : a.ops) {
            const auto opId = op.num(0);
            const auto password = static_cast<std::uint32_t>(op.num(1));
            std::uint64_t result = 0;
            bool ok = false;
            // Each result code table is the standard's for its operation.
            const auto code =
                [](const ReaderOps::TagResult& t, std::initializer_list<std::uint64_t> byOutcome,
                   std::uint64_t memoryOverrun, std::uint64_t memoryLocked, std::uint64_t power) {
                    const auto* c = byOutcome.begin(); // Ok, TagError, NoTag, ReaderError
                    switch (t.outcome) {
                    case Outcome::Ok:
                        return c[0];
                    case Outcome::TagError:
                        // The tag's own error codes are memory overrun (0x03), memory locked
                        // (0x04) and insufficient power (0x0B). An operation without a matching
                        // LLRP result passes 0 for it and falls back to its general tag error. For
                        // a write 0x04 gives 2, while an unlisted code such as 0x0F gives 4.
                        return t.tagError == 0x03 && memoryOverrun != 0  ? memoryOverrun
                               : t.tagError == 0x04 && memoryLocked != 0 ? memoryLocked
                               : t.tagError == 0x0B && power != 0        ? power
                                                                         : c[1];
                    case Outcome::NoTag:
                        return c[2];
                    case Outcome::ReaderError:
                        return c[3];
                    }
                    return c[3];
                };
            switch (op.type) {
            case par::C1G2Read: {
                const auto t = ops_.readWords(seen.epc, static_cast<std::uint8_t>(op.num(2)),
                                              static_cast<std::uint8_t>(op.num(3)),
                                              static_cast<std::uint8_t>(op.num(4)), password);
                result = code(t, {0, 1, 2, 3}, 0, 0, 0);
                ok = result == 0;
                std::vector<std::uint32_t> words(t.words.begin(), t.words.end());
                // A failed read reports an empty list, whatever words the call returned with the
                // error.
                seen.opResults.push_back(
                    Param(par::C1G2ReadOpSpecResult,
                          {result, opId, Value::list(ok ? words : std::vector<std::uint32_t>{})}));
                break;
            }
            case par::C1G2Write: {
                const std::vector<std::uint16_t> words(op.fields[4].words.begin(),
                                                       op.fields[4].words.end());
                const auto t =
                    ops_.writeWords(seen.epc, static_cast<std::uint8_t>(op.num(2)),
                                    static_cast<std::uint8_t>(op.num(3)), words, password);
                result = code(t, {0, 4, 5, 6}, 1, 2, 3);
                ok = result == 0;
                // The count is the number of words asked for on success and 0 on failure; a
                // partial write is not told apart.
                seen.opResults.push_back(
                    Param(par::C1G2WriteOpSpecResult, {result, opId, ok ? words.size() : 0u}));
                break;
            }
            case par::C1G2Lock: {
                // LLRP's privileges Read_Write, Perma_Lock, Perma_Unlock, Unlock are the levels
                // secured, perma-secured, perma-open, open.
                static constexpr std::uint8_t kLevel[] = {2, 3, 1, 0};
                ok = true;
                // Payloads are applied one by one and the first failure stops the rest. Those
                // applied before it stay in force, though the single result reports the failure.
                for (const Param* payload : op.all(par::C1G2LockPayload)) {
                    const auto t = ops_.lock(seen.epc, static_cast<std::uint8_t>(payload->num(1)),
                                             kLevel[payload->num(0)], password);
                    result = code(t, {0, 2, 3, 4}, 0, 0, 1);
                    if (result != 0) {
                        ok = false;
                        break;
                    }
                }
                seen.opResults.push_back(Param(par::C1G2LockOpSpecResult, {result, opId}));
                break;
            }
            case par::C1G2Kill: {
                // Decided here without asking the tag, since a tag in Gen2 cannot be killed with a
                // zero password.
                if (password == 0) {
                    result = 1; // Zero_Kill_Password_Error: a tag is not killed with password 0
                } else {
                    result = code(ops_.kill(seen.epc, password), {0, 3, 4, 5}, 0, 0, 2);
                }
                ok = result == 0;
                seen.opResults.push_back(Param(par::C1G2KillOpSpecResult, {result, opId}));
                break;
            }
            default:
                break;
            }
            if (!ok) {
                break; // the operations after a failed one are not tried
            }
        }
        // Counts one operation for each tag the AccessSpec ran on, whether it succeeded or not. A
        // count of 3 removes the AccessSpec after the third tag; 0 means no limit and is never
        // counted down.
        if (a.operations != 0 && --a.operations == 0) {
            accessSpecs_.erase(id);
            accessOrder_.erase(std::remove(accessOrder_.begin(), accessOrder_.end(), id),
                               accessOrder_.end());
        }
        // Also keeps the loop valid: the erase above changed accessOrder_, so the iteration must
        // not go on.
        return; // one AccessSpec per tag: the first that targets it
    }
}

void Reader::setConfig(const Message& m) {
    const Param& b = m.body;
    // Every part is checked before any is applied, so a refused message changes nothing.
    std::optional<std::uint8_t> power;
    for (const Param* ap : b.all(par::AntennaProperties)) {
        if (!antennaOk(ap->num(1))) {
            reply(msg::SetReaderConfigResponse, m.id,
                  fieldFault({par::AntennaProperties}, 1, status::A_OutOfRange,
                             "antenna " + text(ap->num(1)) +
                                 " does not exist; this reader has antenna 1"));
            return;
        }
    }
    for (const Param* ac : b.all(par::AntennaConfiguration)) {
        // An empty path makes the fault start at AntennaConfiguration, as the parameter sits
        // directly in the message. All configurations write to the same power, so the last one
        // given counts.
        if (auto f = parseAntennaConfiguration(*ac, {}, power)) {
            reply(msg::SetReaderConfigResponse, m.id, *f);
            return;
        }
    }
    // Filled now and used further down, just when the message has an ROReportSpec; otherwise it is
    // left unused.
    ReportSpec report;
    if (const Param* rs = b.sub(par::ROReportSpec)) {
        if (auto f = parseReportSpec(*rs, {}, report)) {
            reply(msg::SetReaderConfigResponse, m.id, *f);
            return;
        }
    }
    const Param* ka = b.sub(par::KeepaliveSpec);
    if (ka != nullptr && ka->num(0) > val::KeepalivePeriodic) {
        reply(msg::SetReaderConfigResponse, m.id,
              fieldFault({par::KeepaliveSpec}, 0, status::A_OutOfRange,
                         "keepalive trigger " + text(ka->num(0)) + " is not 0-1"));
        return;
    }
    // A period of 0 would make the keepalive due on each step and the wait 0, a loop that floods
    // the client.
    if (ka != nullptr && ka->num(0) == val::KeepalivePeriodic && ka->num(1) == 0) {
        reply(msg::SetReaderConfigResponse, m.id,
              fieldFault({par::KeepaliveSpec}, 1, status::A_OutOfRange,
                         "a periodic keepalive needs a period"));
        return;
    }
    if (const Param* er = b.sub(par::EventsAndReports); er != nullptr && er->num(0) != 0) {
        reply(msg::SetReaderConfigResponse, m.id,
              fieldFault({par::EventsAndReports}, 0, status::A_Invalid,
                         "holding events and reports upon reconnect is not supported"));
        return;
    }
    if (const Param* ar = b.sub(par::AccessReportSpec);
        ar != nullptr && ar->num(0) > val::AccessReportEndOfAccessSpec) {
        reply(msg::SetReaderConfigResponse, m.id,
              fieldFault({par::AccessReportSpec}, 0, status::A_OutOfRange,
                         "AccessReportTrigger is not 0-1"));
        return;
    }
    if (!b.all(par::GPOWriteData).empty() || !b.all(par::GPIPortCurrentState).empty()) {
        const std::uint16_t t =
            b.all(par::GPOWriteData).empty() ? par::GPIPortCurrentState : par::GPOWriteData;
        reply(
            msg::SetReaderConfigResponse, m.id,
            paramFault({t}, status::P_UnsupportedParameter, "this reader has no GPI or GPO ports"));
        return;
    }
    // The event types are checked in a loop of their own, before any is stored, because a bad one
    // may follow good ones in the list.
    if (const Param* ev = b.sub(par::ReaderEventNotificationSpec)) {
        for (const Param* st : ev->all(par::EventNotificationState)) {
            if (st->num(0) > val::EvAntenna) {
                reply(msg::SetReaderConfigResponse, m.id,
                      fieldFault({par::ReaderEventNotificationSpec, par::EventNotificationState}, 0,
                                 status::A_OutOfRange,
                                 "event type " + text(st->num(0)) + " is not 0-9"));
                return;
            }
        }
    }
    // The reset comes before the other parts of the message are applied, so settings sent along
    // with it override the defaults and are not wiped by them.
    if (b.num(0) != 0) {
        resetConfig();
        // A reset also returns to the configured power, unless the message brings its own. When
        // the device is at that power already, the call is saved.
        if (identity_.powerDbm != powerDbm_ && !power) {
            power = identity_.powerDbm;
        }
    }
    if (power) {
        if (auto error = ops_.setPower(*power)) {
            Fault f = fault(status::R_DeviceError, "setting the transmit power failed: " + *error);
            reply(msg::SetReaderConfigResponse, m.id, f);
            return;
        }
        // Updated only once the device has taken the value, so powerDbm_ tells the real power and
        // startAISpec can rely on it to skip needless changes.
        powerDbm_ = *power;
    }
    if (b.sub(par::ROReportSpec) != nullptr) {
        defaultReport_ = report;
    }
    if (ka != nullptr) {
        keepaliveType_ = static_cast<std::uint8_t>(ka->num(0));
        keepaliveMs_ = static_cast<std::uint32_t>(ka->num(1));
        // The timer starts again from now, even when the same period is sent twice. Null turns it
        // off.
        nextKeepalive_ = keepaliveType_ == val::KeepalivePeriodic
                             ? clock_.uptime() + ms(keepaliveMs_)
                             : Micros(-1);
    }
    if (const Param* ev = b.sub(par::ReaderEventNotificationSpec)) {
        for (const Param* st : ev->all(par::EventNotificationState)) {
            // Just the listed types change; the others keep their setting.
            events_[static_cast<std::uint16_t>(st->num(0))] = st->num(1) != 0;
        }
    }
    ++configState_;
    reply(msg::SetReaderConfigResponse, m.id, {});
}

// The reference points into r or into this reader, so it should not be kept across a delete or a
// configuration change.
const Reader::ReportSpec& Reader::reportSpecOf(const ROSpecRec& r) const {
    return r.report ? *r.report : defaultReport_;
}

// The caller makes sure no other ROSpec is active, because roStart_, aiIndex_ and the AISpec state
// exist once and belong to the running one.
void Reader::startROSpec(ROSpecRec& r) {
    r.state = val::Active;
    r.nextStart = Micros(-1); // a periodic one gets its next start when it ends
    roStart_ = clock_.uptime();
    aiIndex_ = 0;
    if (eventEnabled(val::EvROSpecEvent)) {
        // Sent before the first AISpec starts, so the client sees the start ahead of anything the
        // run reports.
        event(Param(par::ROSpecEvent, {val::StartOfROSpec, r.id, 0}));
    }
    startAISpec(r);
}

// Clears what counts per AISpec. A tag seen in the previous AISpec is new again in this one, so it
// counts towards the stop trigger once more and the AccessSpecs run on it again.
void Reader::startAISpec(ROSpecRec& r) {
    aiStart_ = clock_.uptime();
    // Begins at the start of the AISpec, so a quiet-time stop also works when no tag appears at
    // all.
    lastNewTag_ = aiStart_;
    aiTags_.clear();
    if (aiIndex_ < r.aiSpecs.size()) {
        if (const auto p = r.aiSpecs[aiIndex_].powerDbm; p && *p != powerDbm_) {
            // On failure the AISpec goes on with the old power, and powerDbm_ keeps the old value,
            // so the next AISpec that wants another power tries again.
            if (auto error = ops_.setPower(*p)) {
                event(Param(par::ReaderExceptionEvent,
                            {Value::text("setting the transmit power failed: " + *error)},
                            {Param(par::ROSpecID, {r.id})}));
            } else {
                powerDbm_ = *p;
            }
        }
    }
}

// Ends the run and, if asked, plans the next one of a periodic ROSpec. It always leaves the state
// at Inactive; callers that want another state set it afterwards.
void Reader::endROSpec(ROSpecRec& r, bool scheduleNext) {
    // First, so the last tags arrive before the end event and are still described by this ROSpec's
    // own report settings.
    flushReport();
    if (eventEnabled(val::EvROSpecEvent)) {
        event(Param(par::ROSpecEvent, {val::EndOfROSpec, r.id, 0}));
    }
    r.state = val::Inactive;
    if (scheduleNext && r.start == val::StartPeriodic && r.periodMs > 0) {
        // Starts stay on a grid counted from the start of this run, and those already missed are
        // skipped. With a period of 1000 ms, a start at 5.0 s and an end at 7.3 s, the next is at
        // 8.0 s. The period must be above 0, or the loop would not end.
        r.nextStart = roStart_ + ms(r.periodMs);
        const Micros now = clock_.uptime();
        while (r.nextStart <= now) {
            r.nextStart += ms(r.periodMs);
        }
    } else {
        r.nextStart = Micros(-1);
    }
    // The next ROSpec asks the device at once, without the rest of the pause, and reports a loss
    // anew if it still does not answer.
    lost_ = false;
}

// Needs aiIndex_ to be a valid index, which step checks first. A stop of Null never ends by
// itself; such an AISpec runs until the ROSpec is stopped.
bool Reader::aiSpecDone(const ROSpecRec& r, Micros now) const {
    const AISpecRun& a = r.aiSpecs[aiIndex_];
    switch (a.stop) {
    case val::AIStopDuration:
        return now - aiStart_ >= ms(a.durationMs);
    case val::AIStopTagObservation: {
        const Observation& o = a.observation;
        // A timeout of 0 means none, so the AISpec then waits for its tag condition however long
        // it takes.
        if (o.timeoutMs != 0 && now - aiStart_ >= ms(o.timeoutMs)) {
            return true;
        }
        if (o.type == val::UponSeeingNTagsOrTimeout) {
            // aiTags_ holds distinct tags: one tag read five times counts once.
            return aiTags_.size() >= o.tags;
        }
        // With a quiet time of 500 ms and the last new tag 600 ms ago this is done. Tags seen
        // before do not prolong it.
        return now - lastNewTag_ >= ms(o.quietMs);
    }
    default:
        return false;
    }
}

Param Reader::tagReport(const Seen& s, const std::vector<std::uint64_t>& sel) const {
    Param t(par::TagReportData);
    // A 96-bit EPC has a compact parameter of its own; other lengths use EPCData, which carries
    // the bit count.
    if (s.epc.size() == 12) {
        t.add(Param(par::EPC96, {Value::octets(s.epc)}));
    } else {
        t.add(Param(par::EPCData,
                    {Value::bits(s.epc, static_cast<std::uint16_t>(s.epc.size() * 8))}));
    }
    // A list shorter than expected reads as off.
    const auto on = [&](std::size_t i) { return i < sel.size() && sel[i] != 0; };
    if (on(0)) {
        t.add(Param(par::ROSpecID, {s.roSpecId}));
    }
    if (on(1)) {
        t.add(Param(par::SpecIndex, {s.specIndex}));
    }
    if (on(2)) {
        t.add(Param(par::InventoryParameterSpecID, {s.inventorySpecId}));
    }
    if (on(3)) {
        t.add(Param(par::AntennaID, {kAntenna}));
    }
    // 4 ChannelIndex and 5 PeakRSSI: the device reports neither, so they are left out.
    if (on(6)) {
        t.add(Param(par::FirstSeenTimestampUTC, {static_cast<std::uint64_t>(s.firstUtc.count())}));
    }
    if (on(7)) {
        t.add(Param(par::LastSeenTimestampUTC, {static_cast<std::uint64_t>(s.lastUtc.count())}));
    }
    if (on(8)) {
        // The field has 16 bits, so higher counts stay at 65535 and do not wrap to a small number.
        t.add(Param(par::TagSeenCount, {std::min<std::uint32_t>(s.count, 0xFFFF)}));
    }
    // 0 means that no AccessSpec ran on this tag, and such a report leaves the parameter out even
    // when it was selected.
    if (s.accessSpecId != 0 && on(9)) {
        t.add(Param(par::AccessSpecID, {s.accessSpecId}));
    }
    // Results are added whatever the selector says, because they are sent nowhere else.
    for (const Param& r : s.opResults) {
        t.subs.push_back(r);
    }
    return t;
}

// Sends the pending tags as one report and empties the list. With no client the tags are
// discarded, which clientLeft relies on.
void Reader::flushReport() {
    if (pending_.empty()) {
        return;
    }
    if (connected_) {
        Param body(msg::ROAccessReport);
        const ROSpecRec* r = nullptr;
        for (const Seen& s : pending_) {
            const auto it = roSpecs_.find(s.roSpecId);
            // Looked up for each tag, with the default selector as the fallback for a ROSpec that
            // is no longer stored.
            r = it != roSpecs_.end() ? &it->second : nullptr;
            body.add(
                tagReport(s, r != nullptr ? reportSpecOf(*r).selector : defaultReport_.selector));
        }
        send(std::move(body), nextId_++);
    }
    // Both go together, since pendingIndex_ holds positions in pending_. A tag that was reported
    // and is seen again starts a new entry with a count of 1.
    pending_.clear();
    pendingIndex_.clear();
}

// Does one inventory and merges its tags into pending_. Runs only within an AISpec, as it reads
// the one at aiIndex_.
void Reader::runRound(ROSpecRec& r) {
    const Micros now = clock_.uptime();
    if (lost_ && now < retryAt_) {
        return;
    }
    ReaderOps::Round round = ops_.inventory();
    ++roundsRun_;
    if (!round.ok) {
        // Measured after the call, so a failure that took long to show still gets the full pause
        // of 200 ms.
        retryAt_ = clock_.uptime() + kRetry;
        // Only the first failure in a row is reported; the retries after it stay silent until the
        // device answers again.
        if (!lost_) {
            lost_ = true;
            if (eventEnabled(val::EvReaderException)) {
                event(Param(par::ReaderExceptionEvent,
                            {Value::text("the reader does not answer: " + round.error)},
                            {Param(par::ROSpecID, {r.id})}));
            }
        }
        return;
    }
    if (lost_) {
        lost_ = false;
        if (eventEnabled(val::EvReaderException)) {
            event(Param(par::ReaderExceptionEvent,
                        {Value::text("the reader answers again; the ROSpec goes on")},
                        {Param(par::ROSpecID, {r.id})}));
        }
    }
    const Micros utc = clock_.utc();
    // Read again because the inventory itself takes time, and the quiet time should count from
    // when the tags were found.
    const Micros after = clock_.uptime();
    const AISpecRun& a = r.aiSpecs[aiIndex_];
    const ReportSpec& reporting = reportSpecOf(r);
    for (auto& epc : round.epcs) {
        // True the first time this AISpec sees the tag. It stays false after a report has been
        // sent, so a flush in between does not bring the AccessSpecs back to the same tag.
        const bool fresh = aiTags_.emplace(epc, true).second;
        if (fresh) {
            lastNewTag_ = after;
        }
        const auto it = pendingIndex_.find(epc);
        // An entry from an earlier AISpec is not continued. A tag seen by AISpec 1 and then by
        // AISpec 2 gets two entries, each with its own spec index, times and count.
        if (it != pendingIndex_.end() && pending_[it->second].specIndex == aiIndex_ + 1) {
            Seen& s = pending_[it->second];
            s.lastUtc = utc;
            ++s.count;
        } else if (pending_.size() < kMaxPending) {
            // The index moves to the new entry. An older one for the same tag stays in pending_
            // and still goes out with the report.
            pendingIndex_[epc] = pending_.size();
            pending_.push_back(Seen{epc,
                                    r.id,
                                    static_cast<std::uint16_t>(aiIndex_ + 1),
                                    a.inventorySpecId,
                                    utc,
                                    utc,
                                    1,
                                    0,
                                    {}});
            // The AccessSpecs run once on each tag an AISpec finds, their results in its report.
            if (fresh && !accessOrder_.empty()) {
                runAccess(r, pending_.back());
            }
        }
        // Tested after each tag and not after the round, so no report exceeds n. With n at 2 and
        // five new tags, two reports of 2 go out and one tag stays pending. The access results are
        // in the entry by then.
        if (reporting.trigger != val::ReportNone && reporting.n > 0 &&
            pending_.size() >= reporting.n) {
            flushReport();
        }
    }
}

// Does what is due and returns how long the caller may wait before the next call, or nothing when
// there is no planned work and a new request must come first. It runs at most one inventory round
// per call, so requests can be handled between rounds.
std::optional<Micros> Reader::step() {
    const Micros now = clock_.uptime();
    std::optional<Micros> next;
    // Keeps the shortest wait of all that is planned; a time already past gives 0.
    const auto due = [&](Micros at) {
        const Micros wait = std::max(Micros(0), at - now);
        next = next ? std::min(*next, wait) : wait;
    };
    if (connected_ && nextKeepalive_.count() >= 0) {
        if (now >= nextKeepalive_) {
            send(Param(msg::Keepalive), nextId_++);
            // Counted from now and not from the planned time, so a late step sends one keepalive
            // and not a burst to catch up.
            nextKeepalive_ = now + ms(keepaliveMs_);
        }
        due(nextKeepalive_);
    }
    // While one ROSpec runs the others are not looked at. Their start times may pass meanwhile,
    // and they then start on a step after it has ended.
    if (active() == nullptr) {
        for (std::uint32_t id : order_) {
            ROSpecRec& r = roSpecs_.at(id);
            if (r.state != val::Inactive) {
                continue;
            }
            if (r.nextStart.count() >= 0 && now >= r.nextStart) {
                // When several are due, the one added first wins.
                startROSpec(r);
                break;
            }
            if (r.nextStart.count() >= 0) {
                due(r.nextStart);
            }
        }
    }
    ROSpecRec* r = active();
    if (r == nullptr) {
        return next;
    }
    // Checked before another round, so an expired ROSpec does not ask the device again. The 0
    // brings the caller straight back for ROSpecs that have come due meanwhile.
    if (r->stop == val::StopDuration && now - roStart_ >= ms(r->durationMs)) {
        endROSpec(*r, true);
        return Micros(0);
    }
    // The first check keeps an AISpec that is already over from getting another round, for example
    // when the caller came back late.
    if (aiIndex_ < r->aiSpecs.size() && !aiSpecDone(*r, now)) {
        runRound(*r);
    }
    // The round took time, so the stop condition is tested against the present clock and with the
    // tags just found.
    const Micros after = clock_.uptime();
    if (aiIndex_ < r->aiSpecs.size() && aiSpecDone(*r, after)) {
        // Only this trigger reports at the end of an AISpec; for the others the tags wait for the
        // end of the ROSpec, a GetReport or a tag count.
        if (reportSpecOf(*r).trigger == val::ReportUponNTagsOrEndOfAISpec) {
            flushReport();
        }
        if (++aiIndex_ < r->aiSpecs.size()) {
            startAISpec(*r);
        } else if (r->stop == val::StopNull) {
            // Without a duration the ROSpec is over when its last AISpec is.
            endROSpec(*r, true);
            return Micros(0);
        }
    }
    if (aiIndex_ >= r->aiSpecs.size()) {
        // Every AISpec is done but a duration still runs: wait for it.
        due(roStart_ + ms(r->durationMs));
        return next;
    }
    // While running, the next round follows at once. With the device lost, the wait is what
    // remains of the pause, so the retry is neither early nor a busy loop.
    return lost_ ? std::max(Micros(0), retryAt_ - after) : Micros(0);
}

} // namespace vq::llrp
