// One EPCIS 2.0 ObjectEvent as JSON-LD, in the terms of GS1's Core Business Vocabulary: what an
// EPCIS repository takes from a reader. docs/epcis.md says which event each tag event becomes.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vq::epcis {

enum class Action { Add, Observe, Delete };

// CBV 2.0 business steps, in the bare form the EPCIS 2.0 JSON-LD context defines.
inline constexpr const char* kArriving = "arriving";
inline constexpr const char* kDeparting = "departing";
inline constexpr const char* kCommissioning = "commissioning";
// CBV disposition of a commissioned object.
inline constexpr const char* kActive = "active";

struct ObjectEvent {
    std::chrono::system_clock::time_point time;
    std::vector<std::string> epcs; // EPC URIs (epcUri)
    Action action = Action::Observe;
    std::string bizStep;     // empty: none
    std::string disposition; // empty: none
    std::string readPoint;   // a URI (readPointError); empty: none
    std::string eventId;     // a URI (newEventId); empty: none
};

// {"type":"ObjectEvent","eventID":...,"eventTime":"2026-12-18T12:00:00.123Z",
// "eventTimeZoneOffset":"+00:00","epcList":[...],"action":"OBSERVE","bizStep":"arriving",
// "readPoint":{"id":...}}: the time always in UTC, so the offset is always +00:00.
std::string eventJson(const ObjectEvent& event);

// A tag entered the reader's field, left it, or was given its EPC: one EPC each, OBSERVE,
// OBSERVE and ADD with the business steps arriving, departing and commissioning (with the
// disposition active).
ObjectEvent arrival(std::chrono::system_clock::time_point time, std::string epc,
                    std::string readPoint);
ObjectEvent departure(std::chrono::system_clock::time_point time, std::string epc,
                      std::string readPoint);
ObjectEvent commissioning(std::chrono::system_clock::time_point time, std::string epc,
                          std::string readPoint);

// The pure identity URI of a GS1 EPC (urn:epc:id:sgtin:...), or the raw URI the Tag Data
// Standard gives for bytes that are no GS1 EPC (urn:epc:raw:96.x...).
std::string epcUri(std::span<const std::uint8_t> epc);
// The same from the upper- or lower-case hex of the reads; empty for text that is not whole
// bytes of hex.
std::string epcUriOfHex(const std::string& hex);

// "urn:uuid:..." of a random (version 4) UUID: an EPCIS 2.0 eventID, so that a repository can
// tell an event sent twice from two events.
std::string newEventId();

} // namespace vq::epcis
