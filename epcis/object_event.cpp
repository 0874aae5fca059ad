#include "object_event.h"

#include "gs1/epc_uri.h"
#include "reads/iso_time.h"
#include "reads/json_text.h"

#include <cstdio>
#include <random>

namespace vq::epcis {

namespace {

const char* actionWord(Action a) {
    switch (a) {
    case Action::Add:
        return "ADD";
    case Action::Delete:
        return "DELETE";
    case Action::Observe:
        break;
    }
    return "OBSERVE";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

ObjectEvent oneEpc(std::chrono::system_clock::time_point time, std::string epc,
                   std::string readPoint, Action action, const char* bizStep) {
    ObjectEvent e;
    e.time = time;
    e.epcs.push_back(std::move(epc));
    e.action = action;
    e.bizStep = bizStep;
    e.readPoint = std::move(readPoint);
    e.eventId = newEventId();
    return e;
}

} // namespace

std::string eventJson(const ObjectEvent& e) {
    std::string out = "{\"type\":\"ObjectEvent\"";
    if (!e.eventId.empty()) {
        out += ",\"eventID\":";
        reads::appendJsonString(out, e.eventId);
    }
    out += ",\"eventTime\":\"" + reads::isoUtc(e.time) + "\",\"eventTimeZoneOffset\":\"+00:00\"";
    out += ",\"epcList\":[";
    for (std::size_t i = 0; i < e.epcs.size(); ++i) {
        if (i > 0)
            out += ',';
        reads::appendJsonString(out, e.epcs[i]);
    }
    out += "],\"action\":\"";
    out += actionWord(e.action);
    out += '"';
    if (!e.bizStep.empty()) {
        out += ",\"bizStep\":";
        reads::appendJsonString(out, e.bizStep);
    }
    if (!e.disposition.empty()) {
        out += ",\"disposition\":";
        reads::appendJsonString(out, e.disposition);
    }
    if (!e.readPoint.empty()) {
        out += ",\"readPoint\":{\"id\":";
        reads::appendJsonString(out, e.readPoint);
        out += '}';
    }
    out += '}';
    return out;
}

ObjectEvent arrival(std::chrono::system_clock::time_point time, std::string epc,
                    std::string readPoint) {
    return oneEpc(time, std::move(epc), std::move(readPoint), Action::Observe, kArriving);
}

ObjectEvent departure(std::chrono::system_clock::time_point time, std::string epc,
                      std::string readPoint) {
    return oneEpc(time, std::move(epc), std::move(readPoint), Action::Observe, kDeparting);
}

ObjectEvent commissioning(std::chrono::system_clock::time_point time, std::string epc,
                          std::string readPoint) {
    ObjectEvent e = oneEpc(time, std::move(epc), std::move(readPoint), Action::Add, kCommissioning);
    e.disposition = kActive;
    return e;
}

std::string epcUri(std::span<const std::uint8_t> epc) {
    return gs1::pureIdentityUri(epc);
}

std::string epcUriOfHex(const std::string& hex) {
    if (hex.empty() || hex.size() % 2 != 0)
        return {};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return epcUri(bytes);
}

std::string newEventId() {
    thread_local std::mt19937_64 random{[] {
        std::random_device seed;
        return (static_cast<std::uint64_t>(seed()) << 32) ^ seed();
    }()};
    const std::uint64_t hi = random(), lo = random();
    // Version 4, variant 10: RFC 9562.
    const std::uint64_t a = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x4000ull;
    const std::uint64_t b = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char text[48];
    std::snprintf(text, sizeof text, "urn:uuid:%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(a >> 32),
                  static_cast<unsigned long long>((a >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(a & 0xFFFF),
                  static_cast<unsigned long long>(b >> 48),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

} // namespace vq::epcis
