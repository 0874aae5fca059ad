// Numbers of the EPCglobal Low Level Reader Protocol (version 1.0.1): message and parameter
// types, status codes and the enumerations the reader uses. The layouts behind the types are
// in codec.cpp's tables.
#pragma once

#include <cstdint>

namespace vq::llrp {

// Stands in the header of the messages the server builds itself: the refusal of a second client
// and the error for a broken stream.
inline constexpr std::uint8_t kVersion = 1; // 1.0.1
// The port of a ListenAddress whose text names none; 5084 is the port registered for LLRP.
inline constexpr std::uint16_t kDefaultPort = 5084;

namespace msg {
// Values of the message header's type field, so they are fixed by the protocol and can't be
// renumbered. Most responses are the request's number plus 10, as AddROSpec 20 and
// AddROSpecResponse 30, but don't compute one from the other: closing breaks the pattern.
enum : std::uint16_t {
    GetReaderCapabilities = 1,
    GetReaderConfig = 2,
    SetReaderConfig = 3,
    // Lower than its request, CloseConnection 14: here the response is the request minus 10.
    CloseConnectionResponse = 4,
    GetReaderCapabilitiesResponse = 11,
    GetReaderConfigResponse = 12,
    SetReaderConfigResponse = 13,
    CloseConnection = 14,
    AddROSpec = 20,
    DeleteROSpec = 21,
    StartROSpec = 22,
    StopROSpec = 23,
    EnableROSpec = 24,
    DisableROSpec = 25,
    GetROSpecs = 26,
    AddROSpecResponse = 30,
    DeleteROSpecResponse = 31,
    StartROSpecResponse = 32,
    StopROSpecResponse = 33,
    EnableROSpecResponse = 34,
    DisableROSpecResponse = 35,
    GetROSpecsResponse = 36,
    AddAccessSpec = 40,
    DeleteAccessSpec = 41,
    EnableAccessSpec = 42,
    DisableAccessSpec = 43,
    GetAccessSpecs = 44,
    ClientRequestOp = 45,
    AddAccessSpecResponse = 50,
    DeleteAccessSpecResponse = 51,
    EnableAccessSpecResponse = 52,
    DisableAccessSpecResponse = 53,
    GetAccessSpecsResponse = 54,
    ClientRequestOpResponse = 55,
    GetReport = 60,
    // The one type for which the server's queue counts tags and notes the end of the round, so the
    // tag totals and latencies rest on this number.
    ROAccessReport = 61,
    Keepalive = 62,
    // Also what a second client gets before its connection is closed, with a
    // ConnectionAttemptEvent inside.
    ReaderEventNotification = 63,
    EnableEventsAndReports = 64,
    KeepaliveAck = 72,
    // Answers input that has no response type of its own; the server sends it when a message
    // length is impossible, with the id from the broken header.
    ErrorMessage = 100,
    // The largest number the 10-bit type field can hold.
    CustomMessage = 1023,
};
} // namespace msg

namespace par {
// The number decides the encoding. Types up to 127 are TV: one byte with the top bit set and the
// type in the other 7, and no length, so a decoder must know the size beforehand; EPC96, 13,
// starts with byte 0x8D. Types from 128 on are TLV, with a 10-bit type and a 16-bit length.
enum : std::uint16_t {
    // TV-encoded
    AntennaID = 1,
    FirstSeenTimestampUTC = 2,
    FirstSeenTimestampUptime = 3,
    LastSeenTimestampUTC = 4,
    LastSeenTimestampUptime = 5,
    PeakRSSI = 6,
    ChannelIndex = 7,
    TagSeenCount = 8,
    ROSpecID = 9,
    InventoryParameterSpecID = 10,
    C1G2CRC = 11,
    C1G2PC = 12,
    // The short form for EPCs of exactly 96 bits; other lengths travel as EPCData, which carries
    // its own bit count.
    EPC96 = 13,
    SpecIndex = 14,
    ClientRequestOpSpecResult = 15,
    AccessSpecID = 16,
    OpSpecID = 17,
    C1G2SingulationDetails = 18,
    // TLV-encoded
    UTCTimestamp = 128,
    Uptime = 129,
    GeneralDeviceCapabilities = 137,
    ReceiveSensitivityTableEntry = 139,
    PerAntennaAirProtocol = 140,
    GPIOCapabilities = 141,
    LLRPCapabilities = 142,
    RegulatoryCapabilities = 143,
    UHFBandCapabilities = 144,
    TransmitPowerLevelTableEntry = 145,
    FrequencyInformation = 146,
    FrequencyHopTable = 147,
    FixedFrequencyTable = 148,
    PerAntennaReceiveSensitivityRange = 149,
    ROSpec = 177,
    ROBoundarySpec = 178,
    ROSpecStartTrigger = 179,
    PeriodicTriggerValue = 180,
    GPITriggerValue = 181,
    ROSpecStopTrigger = 182,
    AISpec = 183,
    AISpecStopTrigger = 184,
    TagObservationTrigger = 185,
    InventoryParameterSpec = 186,
    RFSurveySpec = 187,
    RFSurveySpecStopTrigger = 188,
    AccessSpec = 207,
    AccessSpecStopTrigger = 208,
    AccessCommand = 209,
    ClientRequestOpSpec = 210,
    ClientRequestResponse = 211,
    LLRPConfigurationStateValue = 217,
    Identification = 218,
    GPOWriteData = 219,
    KeepaliveSpec = 220,
    AntennaProperties = 221,
    AntennaConfiguration = 222,
    RFReceiver = 223,
    RFTransmitter = 224,
    GPIPortCurrentState = 225,
    EventsAndReports = 226,
    ROReportSpec = 237,
    TagReportContentSelector = 238,
    AccessReportSpec = 239,
    // One for each tag reported; the server counts these in a report's body to get its tag total.
    TagReportData = 240,
    EPCData = 241,
    RFSurveyReportData = 242,
    FrequencyRSSILevelEntry = 243,
    ReaderEventNotificationSpec = 244,
    EventNotificationState = 245,
    // Wraps the events; the server's refusal puts a UTCTimestamp and a ConnectionAttemptEvent into
    // it.
    ReaderEventNotificationData = 246,
    HoppingEvent = 247,
    GPIEvent = 248,
    ROSpecEvent = 249,
    ReportBufferLevelWarningEvent = 250,
    ReportBufferOverflowErrorEvent = 251,
    ReaderExceptionEvent = 252,
    RFSurveyEvent = 253,
    AISpecEvent = 254,
    AntennaEvent = 255,
    ConnectionAttemptEvent = 256,
    ConnectionCloseEvent = 257,
    LLRPStatus = 287,
    FieldError = 288,
    ParameterError = 289,
    C1G2LLRPCapabilities = 327,
    C1G2UHFRFModeTable = 328,
    C1G2UHFRFModeTableEntry = 329,
    C1G2InventoryCommand = 330,
    C1G2Filter = 331,
    C1G2TagInventoryMask = 332,
    C1G2TagInventoryStateAwareFilterAction = 333,
    C1G2TagInventoryStateUnawareFilterAction = 334,
    C1G2RFControl = 335,
    C1G2SingulationControl = 336,
    C1G2TagInventoryStateAwareSingulationAction = 337,
    C1G2TagSpec = 338,
    C1G2TargetTag = 339,
    C1G2Read = 341,
    C1G2Write = 342,
    C1G2Kill = 343,
    C1G2Lock = 344,
    C1G2LockPayload = 345,
    C1G2BlockErase = 346,
    C1G2BlockWrite = 347,
    C1G2EPCMemorySelector = 348,
    C1G2ReadOpSpecResult = 349,
    C1G2WriteOpSpecResult = 350,
    C1G2KillOpSpecResult = 351,
    C1G2LockOpSpecResult = 352,
    C1G2BlockEraseOpSpecResult = 353,
    C1G2BlockWriteOpSpecResult = 354,
    // The same number as msg::CustomMessage, but messages and parameters are numbered apart, so
    // the two don't clash.
    Custom = 1023,
};
} // namespace par

// LLRPStatus StatusCode.
namespace status {
// The hundreds tell where the fault lies: 100 in the message's own fields and parameters, 200
// inside a parameter, 300 in the air protocol, 400 in the reader device. From 100 to 108 the M_
// codes run in step with the P_ codes from 200 to 208.
enum : std::uint16_t {
    M_Success = 0,
    M_ParameterError = 100,
    M_FieldError = 101,
    M_UnexpectedParameter = 102,
    M_MissingParameter = 103,
    M_DuplicateParameter = 104,
    M_OverflowParameter = 105,
    // Also the code for a message length outside the allowed range, after which the server closes
    // the connection.
    M_OverflowField = 106,
    M_UnknownParameter = 107,
    M_UnknownField = 108,
    M_UnsupportedMessage = 109,
    M_UnsupportedVersion = 110,
    M_UnsupportedParameter = 111,
    P_ParameterError = 200,
    P_FieldError = 201,
    P_UnexpectedParameter = 202,
    P_MissingParameter = 203,
    P_DuplicateParameter = 204,
    P_OverflowParameter = 205,
    P_OverflowField = 206,
    P_UnknownParameter = 207,
    P_UnknownField = 208,
    P_UnsupportedParameter = 209,
    A_Invalid = 300,
    A_OutOfRange = 301,
    R_DeviceError = 401,
};
} // namespace status

// The P_ code of a fault that an M_ code names at the message level: the same fault one
// parameter deeper.
constexpr std::uint16_t parameterLevel(std::uint16_t messageLevel) {
    // M_OverflowField, 106, becomes 206. Codes outside 100 to 199 come back unchanged, so
    // M_Success stays 0, R_DeviceError stays 401 and a P_ code isn't shifted a second time.
    return messageLevel >= 100 && messageLevel < 200
               ? static_cast<std::uint16_t>(messageLevel + 100)
               : messageLevel;
}

// Field values the reader reads or writes.
namespace val {
// These enums are unscoped and share one namespace, so each enumerator needs a name of its own;
// that is why the null triggers are StartNull, StopNull and AIStopNull. Equal numbers from
// different enums compile in each other's place, so check which field a value goes to.
enum : std::uint8_t {
    // ROSpec CurrentState
    Disabled = 0,
    // Enabled and waiting for its start trigger or a StartROSpec; only an Active one is running.
    Inactive = 1,
    Active = 2,
};
// ROSpecStartTriggerType
enum : std::uint8_t { StartNull = 0, StartImmediate = 1, StartPeriodic = 2, StartGPI = 3 };
// ROSpecStopTriggerType
enum : std::uint8_t { StopNull = 0, StopDuration = 1, StopGPI = 2 };
// AISpecStopTriggerType
enum : std::uint8_t { AIStopNull = 0, AIStopDuration = 1, AIStopGPI = 2, AIStopTagObservation = 3 };
// TagObservationTrigger TriggerType
enum : std::uint8_t {
    UponSeeingNTagsOrTimeout = 0,
    UponSeeingNoMoreNewTagsForTmsOrTimeout = 1,
    NAttemptsToSeeAllTagsInFOVOrTimeout = 2,
};
// ROReportTrigger
enum : std::uint8_t {
    // Reports then aren't sent by themselves: the client fetches them with GetReport.
    ReportNone = 0,
    ReportUponNTagsOrEndOfAISpec = 1,
    ReportUponNTagsOrEndOfROSpec = 2,
};
// ProtocolID
enum : std::uint8_t { ProtocolUnspecified = 0, ProtocolC1G2 = 1 };
// GET_READER_CAPABILITIES RequestedData
enum : std::uint8_t {
    // Zero asks for every section at once, the other values for one section each.
    CapAll = 0,
    CapGeneral = 1,
    CapLLRP = 2,
    CapRegulatory = 3,
    CapAirProtocol = 4
};
// GET_READER_CONFIG RequestedData
enum : std::uint8_t {
    // As with capabilities, zero asks for the whole configuration.
    CfgAll = 0,
    CfgIdentification = 1,
    CfgAntennaProperties = 2,
    CfgAntennaConfiguration = 3,
    CfgROReportSpec = 4,
    CfgReaderEventNotificationSpec = 5,
    CfgAccessReportSpec = 6,
    CfgLLRPConfigurationStateValue = 7,
    CfgKeepaliveSpec = 8,
    CfgGPIPortCurrentState = 9,
    CfgGPOWriteData = 10,
    CfgEventsAndReports = 11,
};
// ROSpecEvent EventType
enum : std::uint8_t { StartOfROSpec = 0, EndOfROSpec = 1, PreemptionOfROSpec = 2 };
// ConnectionAttemptEvent Status (u16)
enum : std::uint8_t {
    // The field is 16 bits wide although the enum is stored in 8; the values are small enough to
    // widen without change.
    ConnSuccess = 0,
    ConnFailedReaderInitiatedConnectionExists = 1,
    // What the server tells a newcomer while another client is connected.
    ConnFailedClientInitiatedConnectionExists = 2,
    ConnFailedOtherReason = 3,
    ConnAnotherConnectionAttempted = 4,
};
// ReaderEventNotificationSpec EventType (u16)
enum : std::uint8_t {
    // Used as numbers of event types, not as bits, so they can't be combined with an or.
    EvUpstreamBufferFullWarning = 0,
    EvHoppingToNextChannel = 1,
    EvGPIEvent = 2,
    EvROSpecEvent = 3,
    EvReportBufferFillWarning = 4,
    EvReaderException = 5,
    EvRFSurvey = 6,
    EvAISpec = 7,
    EvAISpecWithSingulation = 8,
    EvAntenna = 9,
};
// KeepaliveTriggerType
enum : std::uint8_t { KeepaliveNull = 0, KeepalivePeriodic = 1 };
// AccessSpecStopTrigger
enum : std::uint8_t { AccessStopNull = 0, AccessStopOperationCount = 1 };
// AccessReportTrigger
enum : std::uint8_t { AccessReportWholeReport = 0, AccessReportEndOfAccessSpec = 1 };
} // namespace val

} // namespace vq::llrp
