/*
 * Converts LLRP messages between bytes and trees of Value and Param, driven in both directions by
 * one table of layouts. decode checks the header, then Decoder reads the fields of a layout and,
 * recursively, the sub-parameters its slots allow; the first broken rule ends the work as a Fault.
 * statusParam turns such a Fault into the LLRPStatus of an answer. encode walks the same table the
 * other way and fills in each length once the content behind it is written. Framer comes before
 * decode on a byte stream: it cuts out whole messages, since decode accepts exactly one.
 */
#include "llrp/codec.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace vq::llrp {

namespace {

// Field kinds of the layouts. U1, U2 and Res (reserved bits) are packed from the top bit of a
// byte; every other kind starts on a whole byte.
enum class K : std::uint8_t {
    U1,
    U2,
    // Takes up bits on the wire but has no Value: the decoder drops the bits and the encoder
    // writes zeros, so it does not count in field numbers either.
    Res,
    U8,
    S8,
    U16,
    S16,
    U32,
    U64,
    U96,
    // This and the kinds ending in v start with a 16-bit count. Here the count is in bits and the
    // data is rounded up to whole bytes; for the others it counts elements.
    U1v,
    U8v,
    U16v,
    U32v,
    Utf8v,
    // Has no count and takes whatever is left of its owner. It therefore has to be the last field,
    // in a layout without slots, as in CUSTOM_MESSAGE and Custom.
    ToEnd
};

struct F {
    K kind;
    std::uint8_t bits = 0; // Res only
};

// The longest choices in the table name seven types. Entries not used stay 0.
constexpr std::size_t kSlotTypes = 8;
// A place for sub-parameters: any of types (a choice when more than one), min..max times
// (max 0: any number). Slots come in the order the parameters must come.
struct Slot {
    std::array<std::uint16_t, kSlotTypes> types{};
    std::uint8_t min = 0;
    std::uint8_t max = 1;
    // Without the test for 0, type 0 would match the unused entries of a slot.
    bool holds(std::uint16_t t) const {
        return std::find(types.begin(), types.end(), t) != types.end() && t != 0;
    }
};

// The layout of one message or parameter. All fields come before all sub-parameters on the wire,
// and both lists are in wire order, so changing the order here changes the format in both
// directions.
struct Def {
    std::uint16_t type;
    const char* name;
    // Message and parameter types are separate number ranges; this flag keeps equal numbers apart
    // in the index.
    bool message;
    std::vector<F> fields;
    std::vector<Slot> slots;
};

constexpr F u1{K::U1}, u2{K::U2}, u8{K::U8}, s8{K::S8}, u16{K::U16}, s16{K::S16}, u32{K::U32},
    u64{K::U64}, u96{K::U96}, u1v{K::U1v}, u8v{K::U8v}, u16v{K::U16v}, u32v{K::U32v},
    utf8v{K::Utf8v}, toEnd{K::ToEnd};
constexpr F res(std::uint8_t n) {
    return {K::Res, n};
}

Slot one(std::uint16_t t) {
    return {{t}, 1, 1};
}
Slot opt(std::uint16_t t) {
    return {{t}, 0, 1};
}
Slot any(std::uint16_t t) {
    return {{t}, 0, 0};
}
Slot many(std::uint16_t t) {
    return {{t}, 1, 0};
}
// min and max apply to the types taken together, not to each: choice({EPCData, EPC96}, 1, 1)
// accepts one parameter in total, of either type.
Slot choice(std::array<std::uint16_t, kSlotTypes> ts, std::uint8_t min, std::uint8_t max) {
    return {ts, min, max};
}
// Slots are matched in order and this one stands last wherever it is used, so Custom parameters
// are accepted there only after all the others.
const Slot custom = any(par::Custom);

// Rules for a new entry: parameter types 1 to 127 are coded as TV and may use only the fixed-size
// kinds tvSize counts; bit fields are filled up to whole bytes with res. The position of a
// non-reserved field is its index in Param::fields: GPIEvent with {u16, u1, res(7)} has two
// Values, 0 and 1.
const std::vector<Def>& table() {
    using namespace par;
    const Slot status = one(LLRPStatus);
    // Built on the first call and constant from then on. find keeps pointers to the elements, so
    // the vector must not grow or move afterwards.
    static const std::vector<Def> defs = {
        // Messages.
        {msg::GetReaderCapabilities, "GET_READER_CAPABILITIES", true, {u8}, {custom}},
        {msg::GetReaderCapabilitiesResponse,
         "GET_READER_CAPABILITIES_RESPONSE",
         true,
         {},
         {status, opt(GeneralDeviceCapabilities), opt(LLRPCapabilities),
          opt(RegulatoryCapabilities), opt(C1G2LLRPCapabilities), custom}},
        {msg::GetReaderConfig, "GET_READER_CONFIG", true, {u16, u8, u16, u16}, {custom}},
        {msg::GetReaderConfigResponse,
         "GET_READER_CONFIG_RESPONSE",
         true,
         {},
         {status, opt(Identification), any(AntennaProperties), any(AntennaConfiguration),
          opt(ReaderEventNotificationSpec), opt(ROReportSpec), opt(AccessReportSpec),
          opt(LLRPConfigurationStateValue), opt(KeepaliveSpec), any(GPIPortCurrentState),
          any(GPOWriteData), opt(EventsAndReports), custom}},
        {msg::SetReaderConfig,
         "SET_READER_CONFIG",
         true,
         {u1, res(7)},
         {opt(ReaderEventNotificationSpec), any(AntennaProperties), any(AntennaConfiguration),
          opt(ROReportSpec), opt(AccessReportSpec), opt(KeepaliveSpec), any(GPOWriteData),
          any(GPIPortCurrentState), opt(EventsAndReports), custom}},
        {msg::SetReaderConfigResponse, "SET_READER_CONFIG_RESPONSE", true, {}, {status}},
        {msg::CloseConnection, "CLOSE_CONNECTION", true, {}, {}},
        {msg::CloseConnectionResponse, "CLOSE_CONNECTION_RESPONSE", true, {}, {status}},
        {msg::AddROSpec, "ADD_ROSPEC", true, {}, {one(ROSpec)}},
        {msg::DeleteROSpec, "DELETE_ROSPEC", true, {u32}, {}},
        {msg::StartROSpec, "START_ROSPEC", true, {u32}, {}},
        {msg::StopROSpec, "STOP_ROSPEC", true, {u32}, {}},
        {msg::EnableROSpec, "ENABLE_ROSPEC", true, {u32}, {}},
        {msg::DisableROSpec, "DISABLE_ROSPEC", true, {u32}, {}},
        {msg::GetROSpecs, "GET_ROSPECS", true, {}, {}},
        {msg::AddROSpecResponse, "ADD_ROSPEC_RESPONSE", true, {}, {status}},
        {msg::DeleteROSpecResponse, "DELETE_ROSPEC_RESPONSE", true, {}, {status}},
        {msg::StartROSpecResponse, "START_ROSPEC_RESPONSE", true, {}, {status}},
        {msg::StopROSpecResponse, "STOP_ROSPEC_RESPONSE", true, {}, {status}},
        {msg::EnableROSpecResponse, "ENABLE_ROSPEC_RESPONSE", true, {}, {status}},
        {msg::DisableROSpecResponse, "DISABLE_ROSPEC_RESPONSE", true, {}, {status}},
        {msg::GetROSpecsResponse, "GET_ROSPECS_RESPONSE", true, {}, {status, any(ROSpec)}},
        {msg::AddAccessSpec, "ADD_ACCESSSPEC", true, {}, {one(AccessSpec)}},
        {msg::DeleteAccessSpec, "DELETE_ACCESSSPEC", true, {u32}, {}},
        {msg::EnableAccessSpec, "ENABLE_ACCESSSPEC", true, {u32}, {}},
        {msg::DisableAccessSpec, "DISABLE_ACCESSSPEC", true, {u32}, {}},
        {msg::GetAccessSpecs, "GET_ACCESSSPECS", true, {}, {}},
        {msg::AddAccessSpecResponse, "ADD_ACCESSSPEC_RESPONSE", true, {}, {status}},
        {msg::DeleteAccessSpecResponse, "DELETE_ACCESSSPEC_RESPONSE", true, {}, {status}},
        {msg::EnableAccessSpecResponse, "ENABLE_ACCESSSPEC_RESPONSE", true, {}, {status}},
        {msg::DisableAccessSpecResponse, "DISABLE_ACCESSSPEC_RESPONSE", true, {}, {status}},
        {msg::GetAccessSpecsResponse,
         "GET_ACCESSSPECS_RESPONSE",
         true,
         {},
         {status, any(AccessSpec)}},
        {msg::GetReport, "GET_REPORT", true, {}, {}},
        {msg::ROAccessReport,
         "RO_ACCESS_REPORT",
         true,
         {},
         {any(TagReportData), any(RFSurveyReportData), custom}},
        {msg::Keepalive, "KEEPALIVE", true, {}, {}},
        {msg::KeepaliveAck, "KEEPALIVE_ACK", true, {}, {}},
        {msg::ReaderEventNotification,
         "READER_EVENT_NOTIFICATION",
         true,
         {},
         {one(ReaderEventNotificationData)}},
        {msg::EnableEventsAndReports, "ENABLE_EVENTS_AND_REPORTS", true, {}, {}},
        {msg::ErrorMessage, "ERROR_MESSAGE", true, {}, {status}},
        {msg::CustomMessage, "CUSTOM_MESSAGE", true, {u32, u8, toEnd}, {}},

        // TV parameters.
        {AntennaID, "AntennaID", false, {u16}, {}},
        {FirstSeenTimestampUTC, "FirstSeenTimestampUTC", false, {u64}, {}},
        {FirstSeenTimestampUptime, "FirstSeenTimestampUptime", false, {u64}, {}},
        {LastSeenTimestampUTC, "LastSeenTimestampUTC", false, {u64}, {}},
        {LastSeenTimestampUptime, "LastSeenTimestampUptime", false, {u64}, {}},
        {PeakRSSI, "PeakRSSI", false, {s8}, {}},
        {ChannelIndex, "ChannelIndex", false, {u16}, {}},
        {TagSeenCount, "TagSeenCount", false, {u16}, {}},
        {ROSpecID, "ROSpecID", false, {u32}, {}},
        {InventoryParameterSpecID, "InventoryParameterSpecID", false, {u16}, {}},
        {C1G2CRC, "C1G2_CRC", false, {u16}, {}},
        {C1G2PC, "C1G2_PC", false, {u16}, {}},
        {EPC96, "EPC-96", false, {u96}, {}},
        {SpecIndex, "SpecIndex", false, {u16}, {}},
        {ClientRequestOpSpecResult, "ClientRequestOpSpecResult", false, {u16}, {}},
        {AccessSpecID, "AccessSpecID", false, {u32}, {}},
        {OpSpecID, "OpSpecID", false, {u16}, {}},
        {C1G2SingulationDetails, "C1G2SingulationDetails", false, {u16, u16}, {}},

        // TLV parameters.
        {UTCTimestamp, "UTCTimestamp", false, {u64}, {}},
        {Uptime, "Uptime", false, {u64}, {}},
        {GeneralDeviceCapabilities,
         "GeneralDeviceCapabilities",
         false,
         {u16, u1, u1, res(14), u32, u32, utf8v},
         {many(ReceiveSensitivityTableEntry), any(PerAntennaReceiveSensitivityRange),
          one(GPIOCapabilities), many(PerAntennaAirProtocol)}},
        {ReceiveSensitivityTableEntry, "ReceiveSensitivityTableEntry", false, {u16, s16}, {}},
        {PerAntennaAirProtocol, "PerAntennaAirProtocol", false, {u16, u8v}, {}},
        {GPIOCapabilities, "GPIOCapabilities", false, {u16, u16}, {}},
        {LLRPCapabilities,
         "LLRPCapabilities",
         false,
         {u1, u1, u1, u1, u1, res(3), u8, u16, u32, u32, u32, u32, u32},
         {}},
        {RegulatoryCapabilities,
         "RegulatoryCapabilities",
         false,
         {u16, u16},
         {opt(UHFBandCapabilities), custom}},
        {UHFBandCapabilities,
         "UHFBandCapabilities",
         false,
         {},
         {many(TransmitPowerLevelTableEntry), one(FrequencyInformation), many(C1G2UHFRFModeTable)}},
        {TransmitPowerLevelTableEntry, "TransmitPowerLevelTableEntry", false, {u16, s16}, {}},
        {FrequencyInformation,
         "FrequencyInformation",
         false,
         {u1, res(7)},
         {any(FrequencyHopTable), opt(FixedFrequencyTable)}},
        {FrequencyHopTable, "FrequencyHopTable", false, {u8, res(8), u32v}, {}},
        {FixedFrequencyTable, "FixedFrequencyTable", false, {u32v}, {}},
        {PerAntennaReceiveSensitivityRange,
         "PerAntennaReceiveSensitivityRange",
         false,
         {u16, u16, u16},
         {}},
        {ROSpec,
         "ROSpec",
         false,
         {u32, u8, u8},
         {one(ROBoundarySpec), choice({AISpec, RFSurveySpec, Custom}, 1, 0), opt(ROReportSpec)}},
        {ROBoundarySpec,
         "ROBoundarySpec",
         false,
         {},
         {one(ROSpecStartTrigger), one(ROSpecStopTrigger)}},
        {ROSpecStartTrigger,
         "ROSpecStartTrigger",
         false,
         {u8},
         {opt(PeriodicTriggerValue), opt(GPITriggerValue)}},
        {PeriodicTriggerValue, "PeriodicTriggerValue", false, {u32, u32}, {opt(UTCTimestamp)}},
        {GPITriggerValue, "GPITriggerValue", false, {u16, u1, res(7), u32}, {}},
        {ROSpecStopTrigger, "ROSpecStopTrigger", false, {u8, u32}, {opt(GPITriggerValue)}},
        {AISpec,
         "AISpec",
         false,
         {u16v},
         {one(AISpecStopTrigger), many(InventoryParameterSpec), custom}},
        {AISpecStopTrigger,
         "AISpecStopTrigger",
         false,
         {u8, u32},
         {opt(GPITriggerValue), opt(TagObservationTrigger)}},
        {TagObservationTrigger,
         "TagObservationTrigger",
         false,
         {u8, res(8), u16, u16, u16, u32},
         {}},
        {InventoryParameterSpec,
         "InventoryParameterSpec",
         false,
         {u16, u8},
         {any(AntennaConfiguration), custom}},
        {RFSurveySpec,
         "RFSurveySpec",
         false,
         {u16, u32, u32},
         {one(RFSurveySpecStopTrigger), custom}},
        {RFSurveySpecStopTrigger, "RFSurveySpecStopTrigger", false, {u8, u32, u32}, {}},
        {AccessSpec,
         "AccessSpec",
         false,
         {u32, u16, u8, u1, res(7), u32},
         {one(AccessSpecStopTrigger), one(AccessCommand), opt(AccessReportSpec), custom}},
        {AccessSpecStopTrigger, "AccessSpecStopTrigger", false, {u8, u16}, {}},
        {AccessCommand,
         "AccessCommand",
         false,
         {},
         {one(C1G2TagSpec),
          choice({C1G2Read, C1G2Write, C1G2Kill, C1G2Lock, C1G2BlockErase, C1G2BlockWrite,
                  ClientRequestOpSpec},
                 1, 0),
          custom}},
        {ClientRequestOpSpec, "ClientRequestOpSpec", false, {u16}, {}},
        {LLRPConfigurationStateValue, "LLRPConfigurationStateValue", false, {u32}, {}},
        {Identification, "Identification", false, {u8, u8v}, {}},
        {GPOWriteData, "GPOWriteData", false, {u16, u1, res(7)}, {}},
        {KeepaliveSpec, "KeepaliveSpec", false, {u8, u32}, {}},
        {AntennaProperties, "AntennaProperties", false, {u1, res(7), u16, s16}, {}},
        {AntennaConfiguration,
         "AntennaConfiguration",
         false,
         {u16},
         {opt(RFReceiver), opt(RFTransmitter), any(C1G2InventoryCommand)}},
        {RFReceiver, "RFReceiver", false, {u16}, {}},
        {RFTransmitter, "RFTransmitter", false, {u16, u16, u16}, {}},
        {GPIPortCurrentState, "GPIPortCurrentState", false, {u16, u1, res(7), u8}, {}},
        {EventsAndReports, "EventsAndReports", false, {u1, res(7)}, {}},
        {ROReportSpec, "ROReportSpec", false, {u8, u16}, {one(TagReportContentSelector), custom}},
        {TagReportContentSelector,
         "TagReportContentSelector",
         false,
         {u1, u1, u1, u1, u1, u1, u1, u1, u1, u1, res(6)},
         {any(C1G2EPCMemorySelector)}},
        {AccessReportSpec, "AccessReportSpec", false, {u8}, {}},
        {TagReportData,
         "TagReportData",
         false,
         {},
         {choice({EPCData, EPC96}, 1, 1), opt(ROSpecID), opt(SpecIndex),
          opt(InventoryParameterSpecID), opt(AntennaID), opt(PeakRSSI), opt(ChannelIndex),
          opt(FirstSeenTimestampUTC), opt(FirstSeenTimestampUptime), opt(LastSeenTimestampUTC),
          opt(LastSeenTimestampUptime), opt(TagSeenCount), choice({C1G2PC, C1G2CRC}, 0, 0),
          opt(AccessSpecID),
          choice({C1G2ReadOpSpecResult, C1G2WriteOpSpecResult, C1G2KillOpSpecResult,
                  C1G2LockOpSpecResult, C1G2BlockEraseOpSpecResult, C1G2BlockWriteOpSpecResult,
                  ClientRequestOpSpecResult},
                 0, 0),
          custom}},
        {EPCData, "EPCData", false, {u1v}, {}},
        {RFSurveyReportData,
         "RFSurveyReportData",
         false,
         {},
         {opt(ROSpecID), opt(SpecIndex), many(FrequencyRSSILevelEntry), custom}},
        {FrequencyRSSILevelEntry,
         "FrequencyRSSILevelEntry",
         false,
         {u32, u32, s8, s8},
         {choice({UTCTimestamp, Uptime}, 1, 1)}},
        {ReaderEventNotificationSpec,
         "ReaderEventNotificationSpec",
         false,
         {},
         {many(EventNotificationState)}},
        {EventNotificationState, "EventNotificationState", false, {u16, u1, res(7)}, {}},
        {ReaderEventNotificationData,
         "ReaderEventNotificationData",
         false,
         {},
         {choice({UTCTimestamp, Uptime}, 1, 1), opt(HoppingEvent), opt(GPIEvent), opt(ROSpecEvent),
          opt(ReportBufferLevelWarningEvent), opt(ReportBufferOverflowErrorEvent),
          opt(ReaderExceptionEvent), opt(RFSurveyEvent), opt(AISpecEvent), opt(AntennaEvent),
          opt(ConnectionAttemptEvent), opt(ConnectionCloseEvent), custom}},
        {HoppingEvent, "HoppingEvent", false, {u16, u16}, {}},
        {GPIEvent, "GPIEvent", false, {u16, u1, res(7)}, {}},
        {ROSpecEvent, "ROSpecEvent", false, {u8, u32, u32}, {}},
        {ReportBufferLevelWarningEvent, "ReportBufferLevelWarningEvent", false, {u8}, {}},
        {ReportBufferOverflowErrorEvent, "ReportBufferOverflowErrorEvent", false, {}, {}},
        {ReaderExceptionEvent,
         "ReaderExceptionEvent",
         false,
         {utf8v},
         {opt(ROSpecID), opt(SpecIndex), opt(InventoryParameterSpecID), opt(AntennaID),
          opt(AccessSpecID), opt(OpSpecID), custom}},
        {RFSurveyEvent, "RFSurveyEvent", false, {u8, u32, u16}, {}},
        {AISpecEvent, "AISpecEvent", false, {u8, u32, u16}, {opt(C1G2SingulationDetails)}},
        {AntennaEvent, "AntennaEvent", false, {u8, u16}, {}},
        {ConnectionAttemptEvent, "ConnectionAttemptEvent", false, {u16}, {}},
        {ConnectionCloseEvent, "ConnectionCloseEvent", false, {}, {}},
        {LLRPStatus, "LLRPStatus", false, {u16, utf8v}, {opt(FieldError), opt(ParameterError)}},
        {FieldError, "FieldError", false, {u16, u16}, {}},
        {ParameterError,
         "ParameterError",
         false,
         {u16, u16},
         {opt(FieldError), opt(ParameterError)}},
        {C1G2LLRPCapabilities, "C1G2LLRPCapabilities", false, {u1, u1, res(6), u16}, {}},
        {C1G2UHFRFModeTable, "C1G2UHFRFModeTable", false, {}, {many(C1G2UHFRFModeTableEntry)}},
        {C1G2UHFRFModeTableEntry,
         "C1G2UHFRFModeTableEntry",
         false,
         {u32, u1, u1, res(6), u8, u8, u8, u32, u32, u32, u32, u32},
         {}},
        {C1G2InventoryCommand,
         "C1G2InventoryCommand",
         false,
         {u1, res(7)},
         {any(C1G2Filter), opt(C1G2RFControl), opt(C1G2SingulationControl), custom}},
        {C1G2Filter,
         "C1G2Filter",
         false,
         {u2, res(6)},
         {one(C1G2TagInventoryMask), opt(C1G2TagInventoryStateAwareFilterAction),
          opt(C1G2TagInventoryStateUnawareFilterAction)}},
        {C1G2TagInventoryMask, "C1G2TagInventoryMask", false, {u2, res(6), u16, u1v}, {}},
        {C1G2TagInventoryStateAwareFilterAction,
         "C1G2TagInventoryStateAwareFilterAction",
         false,
         {u8, u8},
         {}},
        {C1G2TagInventoryStateUnawareFilterAction,
         "C1G2TagInventoryStateUnawareFilterAction",
         false,
         {u8},
         {}},
        {C1G2RFControl, "C1G2RFControl", false, {u16, u16}, {}},
        {C1G2SingulationControl,
         "C1G2SingulationControl",
         false,
         {u2, res(6), u16, u32},
         {opt(C1G2TagInventoryStateAwareSingulationAction)}},
        {C1G2TagInventoryStateAwareSingulationAction,
         "C1G2TagInventoryStateAwareSingulationAction",
         false,
         {u1, u1, res(6)},
         {}},
        {C1G2TagSpec, "C1G2TagSpec", false, {}, {{{C1G2TargetTag}, 1, 2}}},
        {C1G2TargetTag, "C1G2TargetTag", false, {u2, u1, res(5), u16, u1v, u1v}, {}},
        {C1G2Read, "C1G2Read", false, {u16, u32, u2, res(6), u16, u16}, {}},
        {C1G2Write, "C1G2Write", false, {u16, u32, u2, res(6), u16, u16v}, {}},
        {C1G2Kill, "C1G2Kill", false, {u16, u32}, {}},
        {C1G2Lock, "C1G2Lock", false, {u16, u32}, {many(C1G2LockPayload)}},
        {C1G2LockPayload, "C1G2LockPayload", false, {u8, u8}, {}},
        {C1G2BlockErase, "C1G2BlockErase", false, {u16, u32, u2, res(6), u16, u16}, {}},
        {C1G2BlockWrite, "C1G2BlockWrite", false, {u16, u32, u2, res(6), u16, u16v}, {}},
        {C1G2EPCMemorySelector, "C1G2EPCMemorySelector", false, {u1, u1, res(6)}, {}},
        {C1G2ReadOpSpecResult, "C1G2ReadOpSpecResult", false, {u8, u16, u16v}, {}},
        {C1G2WriteOpSpecResult, "C1G2WriteOpSpecResult", false, {u8, u16, u16}, {}},
        {C1G2KillOpSpecResult, "C1G2KillOpSpecResult", false, {u8, u16}, {}},
        {C1G2LockOpSpecResult, "C1G2LockOpSpecResult", false, {u8, u16}, {}},
        {C1G2BlockEraseOpSpecResult, "C1G2BlockEraseOpSpecResult", false, {u8, u16}, {}},
        {C1G2BlockWriteOpSpecResult, "C1G2BlockWriteOpSpecResult", false, {u8, u16, u16}, {}},
        {Custom, "Custom", false, {u32, u32, toEnd}, {}},
    };
    return defs;
}

// Looks up a layout by number and range, or gives null for a type the table does not hold. The
// index is built once, on the first call.
const Def* find(std::uint16_t type, bool message) {
    static const auto index = [] {
        std::unordered_map<std::uint32_t, const Def*> m;
        for (const Def& d : table()) {
            // Bit 16 lies above every 16-bit type and marks messages: message 5 has key 0x10005,
            // parameter 5 has key 5. If two entries shared a key, emplace would keep the first.
            m.emplace((d.message ? 0x10000u : 0u) | d.type, &d);
        }
        return m;
    }();
    const auto it = index.find((message ? 0x10000u : 0u) | type);
    return it == index.end() ? nullptr : it->second;
}

// The type number alone decides how a parameter is coded: these get a one-byte header without a
// length, the others four bytes with one.
bool isTv(std::uint16_t type) {
    return type >= 1 && type <= 127;
}

// Bytes of a TV parameter's fields.
std::size_t tvSize(const Def& d) {
    // A TV parameter carries no length, so its size has to come from the layout.
    // C1G2SingulationDetails with two u16 gives 4, and the caller adds 1 for the header byte.
    std::size_t n = 0;
    for (const F& f : d.fields) {
        switch (f.kind) {
        case K::U8:
        case K::S8:
            n += 1;
            break;
        case K::U16:
        case K::S16:
            n += 2;
            break;
        case K::U32:
            n += 4;
            break;
        case K::U64:
            n += 8;
            break;
        case K::U96:
            n += 12;
            break;
        // Packed and counted kinds add nothing here, which is why a TV layout must not use them.
        default:
            break;
        }
    }
    return n;
}

// Deep enough for every layout the tables hold (the ROSpec's filters sit seven levels down);
// deeper input is refused instead of recursing on it.
constexpr std::size_t kMaxDepth = 24;

// A reading position in the whole message. A nested parameter gets its own In over the same bytes
// with a nearer end, so pos and end are offsets from the start of the message at every level.
struct In {
    std::span<const std::uint8_t> b;
    std::size_t pos = 0;
    std::size_t end = 0;
    int bit = 0; // bits of b[pos] already used by packed fields

    // pos is compared first because the subtraction is unsigned and would wrap. Subtracting rather
    // than adding n to pos also keeps a large n from overflowing.
    bool has(std::size_t n) const { return pos <= end && end - pos >= n; }
    // Reads n bytes, the highest first: 01 2C gives 300. It checks nothing, so has(n) must have
    // been asked before, and n may be at most 8 to fit the result.
    std::uint64_t be(std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            v = (v << 8) | b[pos + i];
        }
        pos += n;
        return v;
    }
};

// A fault about the thing at path itself. With an empty path that is the message, and mCode
// becomes the status code. Otherwise the status only says that a parameter is wrong, and the
// reason goes into paramCode, translated to its parameter-level counterpart.
Fault ownerFault(const std::vector<std::uint16_t>& path, std::uint16_t mCode, std::string text) {
    Fault f;
    f.text = std::move(text);
    if (path.empty()) {
        f.code = mCode;
    } else {
        f.code = status::M_ParameterError;
        f.path = path;
        f.paramCode = parameterLevel(mCode);
    }
    return f;
}

// A fault about child, a parameter directly inside the owner at path.
Fault childFault(const std::vector<std::uint16_t>& path, std::uint16_t child, std::uint16_t mCode,
                 std::string text) {
    // Unlike ownerFault, the path here gains the child, so paramCode is set even for a parameter
    // directly in the message. Only in that case does the status code name the reason itself;
    // deeper down it is the general parameter error.
    Fault f;
    f.text = std::move(text);
    f.code = path.empty() ? mCode : std::uint16_t{status::M_ParameterError};
    f.path = path;
    f.path.push_back(child);
    f.paramCode = parameterLevel(mCode);
    return f;
}

std::string where(const std::vector<std::uint16_t>& path, bool inMessage, std::uint16_t msgType) {
    if (path.empty()) {
        return inMessage ? messageName(msgType) : std::string("message");
    }
    // The last entry of the path is the innermost parameter, the one whose content is being read.
    return paramName(path.back());
}

// Reads one message body. fields and subs return false as soon as something is wrong, and each
// caller passes that on at once, so fault holds the first problem found.
struct Decoder {
    std::span<const std::uint8_t> bytes;
    std::uint16_t msgType = 0;
    Fault fault;

    // Returns false so that a caller can record the fault and leave in one statement.
    bool fail(Fault f) {
        fault = std::move(f);
        return false;
    }

    std::string owner(const std::vector<std::uint16_t>& path) const {
        return where(path, true, msgType);
    }

    // Reads the fields of layout d in order and appends one Value for each that is not reserved.
    // On success the position is on a whole byte, where subs can start. On failure out may hold
    // the fields read so far.
    bool fields(const Def& d, In& in, std::vector<Value>& out,
                const std::vector<std::uint16_t>& path) {
        // Counts from 0 and skips reserved bits, so a field number in a fault equals the index of
        // that field's Value.
        std::uint16_t num = 0;
        for (const F& f : d.fields) {
            // Captures by reference, so it reports the number num has at the moment of failure.
            const auto overflow = [&] {
                Fault x = ownerFault(path, status::M_OverflowField, {});
                x.fieldNum = num;
                x.fieldCode = status::A_Invalid;
                x.text = owner(path) + " field " + std::to_string(num) + " runs past its end";
                return fail(std::move(x));
            };
            if (f.kind == K::U1 || f.kind == K::U2 || f.kind == K::Res) {
                // Bits are taken from the top of the byte down. In C1G2TargetTag with u2, u1,
                // res(5), the byte 0xA0 (1010 0000) gives 2, then 1, and five bits that are
                // dropped.
                const int width = f.kind == K::U1 ? 1 : f.kind == K::U2 ? 2 : f.bits;
                std::uint64_t v = 0;
                for (int i = 0; i < width; ++i) {
                    // Asked for each bit because a field may run into the next byte, as res(14)
                    // after two u1 does.
                    if (!in.has(1)) {
                        return overflow();
                    }
                    v = (v << 1) | ((in.b[in.pos] >> (7 - in.bit)) & 1u);
                    if (++in.bit == 8) {
                        in.bit = 0;
                        ++in.pos;
                    }
                }
                if (f.kind != K::Res) {
                    out.emplace_back(v);
                    ++num;
                }
                continue;
            }
            // A whole-byte field after a partly used byte starts at the next one; the bits left
            // over are skipped.
            if (in.bit != 0) {
                in.bit = 0;
                ++in.pos;
            }
            Value v;
            std::size_t count = 0;
            switch (f.kind) {
            case K::U8:
            case K::S8:
            case K::U16:
            case K::S16:
            case K::U32:
            case K::U64: {
                const std::size_t n = f.kind == K::U8 || f.kind == K::S8     ? 1
                                      : f.kind == K::U16 || f.kind == K::S16 ? 2
                                      : f.kind == K::U32                     ? 4
                                                                             : 8;
                if (!in.has(n)) {
                    return overflow();
                }
                v.num = in.be(n);
                // Signed kinds are widened to 64 bits with their sign: 0xCE becomes -50, held as
                // 0xFFFFFFFFFFFFFFCE. The encoder keeps the low byte or two and so writes the same
                // bytes again.
                if (f.kind == K::S8) {
                    v.num = static_cast<std::uint64_t>(
                        static_cast<std::int64_t>(static_cast<std::int8_t>(v.num)));
                } else if (f.kind == K::S16) {
                    v.num = static_cast<std::uint64_t>(
                        static_cast<std::int64_t>(static_cast<std::int16_t>(v.num)));
                }
                break;
            }
            case K::U96:
                if (!in.has(12)) {
                    return overflow();
                }
                v.bytes.assign(in.b.begin() + static_cast<std::ptrdiff_t>(in.pos),
                               in.b.begin() + static_cast<std::ptrdiff_t>(in.pos + 12));
                in.pos += 12;
                break;
            case K::U1v:
            case K::U8v:
            case K::Utf8v:
            case K::U16v:
            case K::U32v: {
                if (!in.has(2)) {
                    return overflow();
                }
                count = in.be(2);
                const std::size_t unit = f.kind == K::U16v ? 2 : f.kind == K::U32v ? 4 : 1;
                // Bytes behind the count: 12 bits take (12 + 7) / 8 = 2, three U32 take 12. The
                // check that follows comes before any storage is filled, so a count larger than
                // the data is refused without a large allocation.
                const std::size_t n = f.kind == K::U1v ? (count + 7) / 8 : count * unit;
                if (!in.has(n)) {
                    return overflow();
                }
                if (f.kind == K::U16v || f.kind == K::U32v) {
                    for (std::size_t i = 0; i < count; ++i) {
                        v.words.push_back(static_cast<std::uint32_t>(in.be(unit)));
                    }
                } else {
                    v.bytes.assign(in.b.begin() + static_cast<std::ptrdiff_t>(in.pos),
                                   in.b.begin() + static_cast<std::ptrdiff_t>(in.pos + n));
                    in.pos += n;
                    if (f.kind == K::U1v) {
                        // The number of bytes cannot tell 9 bits from 16, so the exact count is
                        // kept for encoding.
                        v.bitCount = static_cast<std::uint16_t>(count);
                    }
                }
                break;
            }
            case K::ToEnd:
                // May be empty: the checks of the earlier fields keep pos at or below end, so the
                // range is valid with nothing left.
                v.bytes.assign(in.b.begin() + static_cast<std::ptrdiff_t>(in.pos),
                               in.b.begin() + static_cast<std::ptrdiff_t>(in.end));
                in.pos = in.end;
                break;
            default:
                break;
            }
            out.push_back(std::move(v));
            ++num;
        }
        // Packed fields that end inside a byte still use up all of it.
        if (in.bit != 0) {
            in.bit = 0;
            ++in.pos;
        }
        return true;
    }

    // Reads parameters up to the end of the owner and matches each to a slot of d. path names the
    // owner during the call; a child's type is added for the recursion and removed again, also
    // after a failure.
    bool subs(const Def& d, In& in, std::vector<Param>& out, std::vector<std::uint16_t>& path) {
        std::vector<unsigned> counts(d.slots.size(), 0);
        // The first slot still open. It only moves forward, and that is what enforces the order of
        // the parameters.
        std::size_t slot = 0;
        // Everything after the fields is taken for parameters. A layout without slots therefore
        // refuses surplus bytes instead of ignoring them.
        while (in.pos < in.end) {
            const std::uint8_t first = in.b[in.pos];
            std::uint16_t type = 0;
            std::size_t size = 0;
            std::size_t header = 0;
            const Def* sd = nullptr;
            // The top bit of the first byte tells the two header forms apart: set for TV, clear
            // for TLV.
            if ((first & 0x80) != 0) {
                type = first & 0x7F;
                sd = find(type, false);
                // Nothing after an unknown TV parameter can be read, because its size is known
                // only from the table.
                if (sd == nullptr) {
                    return fail(childFault(path, type, status::M_UnknownParameter,
                                           "unknown TV parameter type " + std::to_string(type) +
                                               " in " + owner(path)));
                }
                header = 1;
                // Includes the header byte: AntennaID takes 1 + 2 = 3 bytes.
                size = 1 + tvSize(*sd);
                if (!in.has(size)) {
                    return fail(
                        childFault(path, type, status::M_OverflowParameter,
                                   paramName(type) + " runs past the end of " + owner(path)));
                }
            } else {
                // The fault goes to the owner and names no child, since the header with the
                // child's type is not complete.
                if (!in.has(4)) {
                    return fail(
                        ownerFault(path, status::M_OverflowParameter,
                                   "a parameter header runs past the end of " + owner(path)));
                }
                // The type is the low 10 bits of the first two bytes; the bits above it are
                // ignored. 01 1F 00 10 is type 287 with length 16, and since the length includes
                // the header, 12 bytes of content.
                type = static_cast<std::uint16_t>(((first & 0x03) << 8) | in.b[in.pos + 1]);
                size = (static_cast<std::size_t>(in.b[in.pos + 2]) << 8) | in.b[in.pos + 3];
                header = 4;
                // A length below 4 cannot cover the header. Letting 0 through would also keep the
                // loop below from advancing, as it moves on by this size.
                if (size < 4 || !in.has(size)) {
                    return fail(childFault(path, type, status::M_OverflowParameter,
                                           paramName(type) + " has length " + std::to_string(size) +
                                               ", which does not fit in " + owner(path)));
                }
                // A type number from the TV range in a four-byte header is refused as unknown,
                // even if the table has it.
                sd = isTv(type) ? nullptr : find(type, false);
                if (sd == nullptr) {
                    return fail(childFault(path, type, status::M_UnknownParameter,
                                           "unknown parameter type " + std::to_string(type) +
                                               " in " + owner(path)));
                }
            }
            // The search starts at the current slot, not after it, so that a repeatable parameter
            // can come again. Slots passed over may be required ones; the check after the loop
            // finds those.
            std::size_t s = slot;
            while (s < d.slots.size() && !d.slots[s].holds(type)) {
                ++s;
            }
            // Slots before the current one are closed, so a parameter that comes too late ends up
            // here just like one the layout does not hold at all.
            if (s == d.slots.size()) {
                const bool earlier = std::any_of(
                    d.slots.begin(), d.slots.begin() + static_cast<std::ptrdiff_t>(slot),
                    [&](const Slot& x) { return x.holds(type); });
                const bool twice = earlier && d.slots[slot > 0 ? slot - 1 : 0].holds(type);
                return fail(childFault(
                    path, type,
                    twice ? status::M_DuplicateParameter : status::M_UnexpectedParameter,
                    paramName(type) +
                        (twice ? " given more than once in " : " is not expected here in ") +
                        owner(path)));
            }
            slot = s;
            // The count belongs to the slot, so in a choice with max 1 a second parameter of the
            // other type is a duplicate too. A larger limit gives the overflow code: a third
            // C1G2TargetTag in C1G2TagSpec, where two are allowed.
            if (d.slots[s].max != 0 && counts[s] >= d.slots[s].max) {
                return fail(childFault(path, type,
                                       d.slots[s].max == 1 ? status::M_DuplicateParameter
                                                           : status::M_OverflowParameter,
                                       paramName(type) + " given more often than allowed in " +
                                           owner(path)));
            }
            ++counts[s];
            // The table alone does not bound the depth, since a ParameterError may hold another
            // one. The path has one entry for each enclosing parameter, so 24 levels are read and
            // a 25th is refused.
            if (path.size() >= kMaxDepth) {
                return fail(childFault(path, type, status::M_ParameterError,
                                       "parameters nested too deep in " + owner(path)));
            }
            Param p(type);
            // Ends where this parameter ends, so a wrong count inside it cannot reach into the
            // next one.
            In inner{in.b, in.pos + header, in.pos + size, 0};
            path.push_back(type);
            // Fields come first because the sub-parameters start where they stop. If the fields
            // fail, the sub-parameters are not tried.
            const bool ok = fields(*sd, inner, p.fields, path) && subs(*sd, inner, p.subs, path);
            path.pop_back();
            if (!ok) {
                return false;
            }
            // Added only when read completely, so out holds whole parameters.
            out.push_back(std::move(p));
            // Moves on by the size the header or the table gave, whatever position the inner
            // reader reached.
            in.pos += size;
        }
        // Required slots can be checked only now, as any later parameter may have skipped them.
        // For a choice the fault names its first type: a TagReportData without an EPC is said to
        // lack EPCData.
        for (std::size_t s = 0; s < d.slots.size(); ++s) {
            if (counts[s] < d.slots[s].min) {
                return fail(childFault(path, d.slots[s].types[0], status::M_MissingParameter,
                                       owner(path) + " lacks " + paramName(d.slots[s].types[0])));
            }
        }
        return true;
    }
};

// Appends to a buffer owned by the caller. Several Out objects may work on the same buffer in
// turn, as nested parameters do, provided each has finished its packed byte before the next one
// writes.
struct Out {
    std::vector<std::uint8_t>& b;
    int bit = 0;
    std::size_t bitByte = 0;

    // Writes the low n bytes, the highest first: 300 in two bytes is 01 2C. Higher bits are
    // dropped, which is what lets sign-extended values be written in one or two bytes.
    void be(std::uint64_t v, std::size_t n) {
        for (std::size_t i = n; i-- > 0;) {
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    // Writes the low width bits from the top of the byte down, opening a new zero byte whenever
    // the last is full. The values 2 in two bits and 1 in one bit give 0x80 and then 0xA0.
    void bits(std::uint64_t v, int width) {
        for (int i = width; i-- > 0;) {
            if (bit == 0) {
                // Kept as an index, since the buffer may move when it grows.
                bitByte = b.size();
                b.push_back(0);
            }
            if (((v >> i) & 1u) != 0) {
                b[bitByte] |= static_cast<std::uint8_t>(0x80u >> bit);
            }
            bit = (bit + 1) % 8;
        }
    }
    // The byte in use is already in the buffer with zeros in its free bits, so forgetting the bit
    // position is enough to finish it.
    void align() { bit = 0; }
};

// The counterpart of Decoder::fields. The layout decides what is written: values beyond it are
// ignored and missing ones are written as zero or empty, so a short list still gives all the
// fields.
void encodeFields(const Def& d, const std::vector<Value>& values, Out& out) {
    std::size_t i = 0;
    static const Value zero;
    for (const F& f : d.fields) {
        // Taken before a value is fetched, because reserved bits have none in the list.
        if (f.kind == K::Res) {
            out.bits(0, f.bits);
            continue;
        }
        const Value& v = i < values.size() ? values[i] : zero;
        ++i;
        if (f.kind == K::U1 || f.kind == K::U2) {
            out.bits(v.num, f.kind == K::U1 ? 1 : 2);
            continue;
        }
        out.align();
        switch (f.kind) {
        case K::U8:
        case K::S8:
            out.be(v.num, 1);
            break;
        case K::U16:
        case K::S16:
            out.be(v.num, 2);
            break;
        case K::U32:
            out.be(v.num, 4);
            break;
        case K::U64:
            out.be(v.num, 8);
            break;
        case K::U96:
            // Exactly 12 bytes whatever the value holds: shorter data is filled with zeros, longer
            // data is cut.
            for (std::size_t k = 0; k < 12; ++k) {
                out.b.push_back(k < v.bytes.size() ? v.bytes[k] : 0);
            }
            break;
        case K::U1v: {
            // The size follows from bitCount, not from the bytes held: with 12 bits two bytes are
            // written, the second 0 if the value has only one.
            const std::size_t n = (v.bitCount + 7u) / 8u;
            out.be(v.bitCount, 2);
            for (std::size_t k = 0; k < n; ++k) {
                out.b.push_back(k < v.bytes.size() ? v.bytes[k] : 0);
            }
            break;
        }
        case K::U8v:
        case K::Utf8v: {
            // The count has 16 bits. Cutting the data at the same limit keeps the count and the
            // bytes that follow it in agreement.
            const std::size_t n = std::min<std::size_t>(v.bytes.size(), 0xFFFF);
            out.be(n, 2);
            out.b.insert(out.b.end(), v.bytes.begin(),
                         v.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            break;
        }
        case K::U16v:
        case K::U32v: {
            // Same limit as above, counted in elements. In a U16v the upper half of each word is
            // dropped.
            const std::size_t n = std::min<std::size_t>(v.words.size(), 0xFFFF);
            out.be(n, 2);
            for (std::size_t k = 0; k < n; ++k) {
                out.be(v.words[k], f.kind == K::U16v ? 2 : 4);
            }
            break;
        }
        case K::ToEnd:
            // Writes no count; the reader finds the end from the length of the enclosing message
            // or parameter.
            out.b.insert(out.b.end(), v.bytes.begin(), v.bytes.end());
            break;
        default:
            break;
        }
    }
    out.align();
}

// Appends one parameter with everything below it. Sub-parameters are written in the order given,
// without a check against the slots, so the caller has to put them in the table's order for decode
// to accept the result.
void encodeParam(const Param& p, std::vector<std::uint8_t>& b) {
    const Def* d = find(p.type, false);
    if (d == nullptr) {
        return; // our own code builds parameters from the tables' types only
    }
    Out out{b};
    if (isTv(p.type)) {
        // The top bit marks the one-byte header. No length is written, and sub-parameters of a TV
        // parameter are left out.
        b.push_back(static_cast<std::uint8_t>(0x80 | p.type));
        encodeFields(*d, p.fields, out);
        return;
    }
    // An offset and not a pointer, because the buffer may move while the content is appended.
    const std::size_t start = b.size();
    out.be(p.type & 0x3FF, 2);
    // Holds the place of the length, which is known only after the fields and all sub-parameters
    // are written.
    out.be(0, 2);
    encodeFields(*d, p.fields, out);
    for (const Param& s : p.subs) {
        encodeParam(s, b);
    }
    // Measured from the first header byte, so the header counts, as the decoder expects. Nested
    // parameters have filled in their own lengths by now.
    const std::size_t len = std::min<std::size_t>(b.size() - start, 0xFFFF);
    b[start + 2] = static_cast<std::uint8_t>(len >> 8);
    b[start + 3] = static_cast<std::uint8_t>(len);
}

} // namespace

// Holds the characters without a terminator; the count is added when the value is encoded.
Value Value::text(std::string_view s) {
    Value v;
    v.bytes.assign(s.begin(), s.end());
    return v;
}
Value Value::octets(std::vector<std::uint8_t> b) {
    Value v;
    v.bytes = std::move(b);
    return v;
}
// count is the number of valid bits, from the top of the first byte, and it alone decides how many
// bytes are encoded.
Value Value::bits(std::vector<std::uint8_t> b, std::uint16_t count) {
    Value v;
    v.bytes = std::move(b);
    v.bitCount = count;
    return v;
}
Value Value::list(std::vector<std::uint32_t> w) {
    Value v;
    v.words = std::move(w);
    return v;
}

// Looks at direct sub-parameters only and returns the first of that type, or null. The pointer is
// into subs and holds only until that vector is changed.
const Param* Param::sub(std::uint16_t t) const {
    for (const Param& p : subs) {
        if (p.type == t) {
            return &p;
        }
    }
    return nullptr;
}

// Keeps the order of the message. The pointers are into subs, as with sub, and the result is empty
// if there are none.
std::vector<const Param*> Param::all(std::uint16_t t) const {
    std::vector<const Param*> r;
    for (const Param& p : subs) {
        if (p.type == t) {
            r.push_back(&p);
        }
    }
    return r;
}

// Gives a text for any number, so fault messages can name a type the table lacks.
std::string messageName(std::uint16_t type) {
    const Def* d = find(type, true);
    return d != nullptr ? d->name : "message type " + std::to_string(type);
}

std::string paramName(std::uint16_t type) {
    const Def* d = find(type, false);
    return d != nullptr ? d->name : "parameter type " + std::to_string(type);
}

bool knownMessage(std::uint16_t type) {
    return find(type, true) != nullptr;
}

// Builds the error chain from the inside out. For the path {ROSpec, AISpec} with a field number, a
// FieldError goes into the ParameterError for AISpec, that into the one for ROSpec, and that into
// the LLRPStatus. With an empty path the FieldError sits directly in the status.
Param statusParam(const Fault& fault) {
    Param st(par::LLRPStatus, {fault.code, Value::text(fault.text)});
    std::optional<Param> inner;
    if (fault.fieldNum) {
        inner = Param(par::FieldError, {*fault.fieldNum, fault.fieldCode});
    }
    // Runs from the innermost parameter to the outermost, since each level takes in the one built
    // before it. The test before the decrement lets the unsigned index stop at 0.
    for (std::size_t i = fault.path.size(); i-- > 0;) {
        // Only the innermost level carries the actual reason; those around it just say that a
        // parameter inside them is wrong.
        const bool last = i + 1 == fault.path.size();
        Param pe(par::ParameterError,
                 {fault.path[i], last ? fault.paramCode : std::uint16_t{status::P_ParameterError}});
        if (inner) {
            pe.subs.push_back(std::move(*inner));
        }
        inner = std::move(pe);
    }
    if (inner) {
        st.subs.push_back(std::move(*inner));
    }
    return st;
}

// Uses the same builder as failures, so the defaults of Fault are what a success answer carries.
Param successStatus() {
    return statusParam(Fault{});
}

// For a field that was read but whose value is refused. fieldNum has to count as the decoder does,
// from 0 and without reserved bits, to point at the same field.
Fault fieldFault(const std::vector<std::uint16_t>& path, std::uint16_t fieldNum,
                 std::uint16_t fieldCode, std::string text) {
    Fault f = ownerFault(path, status::M_FieldError, std::move(text));
    f.fieldNum = fieldNum;
    f.fieldCode = fieldCode;
    return f;
}

// Takes a code that is already at parameter level and does not translate it, unlike ownerFault.
// The path must end with the parameter at fault; if it is empty, the code becomes the status code
// unchanged.
Fault paramFault(std::vector<std::uint16_t> path, std::uint16_t pCode, std::string text) {
    Fault f;
    f.text = std::move(text);
    if (path.empty()) {
        f.code = pCode;
    } else {
        f.code = status::M_ParameterError;
        f.path = std::move(path);
        f.paramCode = pCode;
    }
    return f;
}

// Reads the ten header bytes without checking that they are there, so callers compare the size
// with kHeaderSize first.
Header readHeader(std::span<const std::uint8_t> b) {
    Header h;
    // The version is in bits 2 to 4 and the top three bits are ignored. A message starting 04 3F
    // has version 1 and type 63.
    h.version = static_cast<std::uint8_t>((b[0] >> 2) & 0x07);
    h.type = static_cast<std::uint16_t>(((b[0] & 0x03) << 8) | b[1]);
    // Each byte is widened before the shift; as a plain int, a high first byte would be shifted
    // into the sign bit.
    h.length = (std::uint32_t{b[2]} << 24) | (std::uint32_t{b[3]} << 16) |
               (std::uint32_t{b[4]} << 8) | b[5];
    h.id = (std::uint32_t{b[6]} << 24) | (std::uint32_t{b[7]} << 16) | (std::uint32_t{b[8]} << 8) |
           b[9];
    return h;
}

// Expects exactly one whole message. Apart from input shorter than a header, the version, id and
// type are filled in even when a fault is returned, so an answer can refer to the message it
// rejects.
Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded r;
    if (bytes.size() < kHeaderSize) {
        r.fault = ownerFault({}, status::M_OverflowField, "a message shorter than its header");
        return r;
    }
    const Header h = readHeader(bytes);
    r.message.version = h.version;
    r.message.id = h.id;
    r.message.body.type = h.type;
    // The length in the header counts the header itself, so it must equal the number of bytes
    // passed, neither more nor less.
    if (h.length != bytes.size()) {
        r.fault = ownerFault({}, status::M_OverflowField,
                             "the message length " + std::to_string(h.length) + " is not the " +
                                 std::to_string(bytes.size()) + " bytes received");
        return r;
    }
    // Checked before the type, because the table describes the layouts of one version only.
    if (h.version != kVersion) {
        r.fault = ownerFault({}, status::M_UnsupportedVersion,
                             "LLRP version " + std::to_string(h.version) +
                                 " is not supported; this reader speaks version 1 (1.0.1)");
        return r;
    }
    const Def* d = find(h.type, true);
    if (d == nullptr) {
        r.fault = ownerFault({}, status::M_UnsupportedMessage,
                             "message type " + std::to_string(h.type) + " is not supported");
        return r;
    }
    Decoder dec{bytes, h.type, {}};
    In in{bytes, kHeaderSize, bytes.size(), 0};
    // Empty stands for the message itself, so faults found at this level are not tied to a
    // parameter.
    std::vector<std::uint16_t> path;
    if (!dec.fields(*d, in, r.message.body.fields, path) ||
        !dec.subs(*d, in, r.message.body.subs, path)) {
        r.fault = std::move(dec.fault);
        // Drops what was read before the fault, so that a caller does not find half a body.
        r.message.body.fields.clear();
        r.message.body.subs.clear();
    }
    return r;
}

// Does not check the message against its slots: sub-parameters go out in the order given. A type
// missing from the table gets its header and sub-parameters but no fields.
std::vector<std::uint8_t> encode(const Message& m) {
    std::vector<std::uint8_t> b;
    b.reserve(64);
    Out out{b};
    // Version and type share the first two bytes: version 1 and type 63 give 0x0400 | 0x3F,
    // written 04 3F.
    out.be(((m.version & 0x07u) << 10) | (m.body.type & 0x3FFu), 2);
    // Holds the place of the length in bytes 2 to 5, filled in at the end.
    out.be(0, 4);
    out.be(m.id, 4);
    if (const Def* d = find(m.body.type, true); d != nullptr) {
        encodeFields(*d, m.body.fields, out);
    }
    for (const Param& p : m.body.subs) {
        encodeParam(p, b);
    }
    const auto len = static_cast<std::uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) {
        // Highest byte first. A message with no fields and no parameters is 10 bytes long and gets
        // 00 00 00 0A.
        b[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(len >> (24 - 8 * i));
    }
    return b;
}

// Adds received bytes, in pieces of any size; next cuts the messages out. Once the stream is
// broken, further bytes are dropped.
void Framer::push(std::span<const std::uint8_t> bytes) {
    if (broken_) {
        return;
    }
    // With everything handed out, the buffer can start again at 0 without moving a byte.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Returns one message per call. A single push may complete several, so call it until it returns
// nothing. Nothing means either that more bytes are needed or that the stream is broken.
std::optional<std::vector<std::uint8_t>> Framer::next() {
    if (broken_ || pending() < kHeaderSize) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> rest(buffer_.data() + start_, pending());
    const Header h = readHeader(rest);
    // With an unusable length there is no way to tell where the next message starts, so the stream
    // is given up for good. The header is kept so that the caller can still see what arrived.
    if (h.length < kHeaderSize || h.length > kMaxMessageLength) {
        broken_ = true;
        brokenHeader_ = h;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    // Nothing is consumed yet: the same header is read again on the next call, after more bytes
    // have come in.
    if (rest.size() < h.length) {
        return std::nullopt;
    }
    // A copy, so the message stays valid when the buffer is changed below or by a later push.
    std::vector<std::uint8_t> m(rest.begin(), rest.begin() + h.length);
    start_ += h.length;
    // Removes used bytes only when there are many and they fill more than half of the buffer, so
    // fewer bytes are moved than are freed. With 70000 used of 100000, 30000 are moved; with 70000
    // of 200000, nothing happens yet.
    if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return m;
}

} // namespace vq::llrp
