/*
 * Writes one tag event as a JSON object, a CSV row or a text line, appending to the caller's
 * string so that a batch can grow in one buffer. Times go through isoUtc in all three forms, and
 * each form escapes in its own way: JSON strings, CSV quoting, none for text.
 */
#include "reads/event_text.h"

#include "reads/csv_sink.h"
#include "reads/iso_time.h"
#include "reads/json_text.h"

namespace vq::reads {

void appendEventJson(std::string& out, const TagEvent& e, bool withUri) {
    out += "{\"id\":";
    appendJsonString(out, e.id);
    out += ",\"event\":\"";
    // Event and reason names go in unescaped, so they must stay free of quotes and backslashes.
    out += eventName(e.kind);
    out += "\",\"time\":\"";
    out += isoUtc(e.time);
    out += "\",\"epc\":";
    appendJsonString(out, e.epc);
    // The literal before has no trailing comma and the one after brings its own, so appendPort has
    // to supply its leading comma.
    appendPort(out, e.com, e.device);
    out += ",\"first_seen\":\"";
    out += isoUtc(e.firstSeen);
    out += "\",\"last_seen\":\"";
    out += isoUtc(e.lastSeen);
    out += "\",\"reads\":";
    out += std::to_string(e.reads);
    if (e.kind == EventKind::Departed) {
        out += ",\"reason\":\"";
        out += reasonName(e.reason);
        out += '"';
    }
    if (withUri) {
        out += ",\"uri\":";
        appendJsonString(out, e.uri);
    }
    out += '}';
}

std::string eventJson(const TagEvent& e, bool withUri) {
    std::string out;
    appendEventJson(out, e, withUri);
    return out;
}

// The columns must match the order in appendEventCsv: ten, or eleven with uri.
std::string eventCsvHeader(bool withUri) {
    return withUri ? "id,event,time,epc,port,device,first_seen,last_seen,reads,reason,uri\n"
                   : "id,event,time,epc,port,device,first_seen,last_seen,reads,reason\n";
}

void appendEventCsv(std::string& out, const TagEvent& e, bool withUri) {
    out += csvField(e.id);
    out += ',';
    out += eventName(e.kind);
    out += ',';
    out += isoUtc(e.time);
    out += ',';
    out += csvField(e.epc);
    out += ',';
    out += std::to_string(e.com);
    out += ',';
    out += csvField(e.device);
    out += ',';
    out += isoUtc(e.firstSeen);
    out += ',';
    out += isoUtc(e.lastSeen);
    out += ',';
    out += std::to_string(e.reads);
    out += ',';
    // Written for every kind of event, unlike in JSON and text, because a row must keep the
    // header's column count.
    out += reasonName(e.reason);
    if (withUri) {
        out += ',';
        out += csvField(e.uri);
    }
    out += '\n';
}

void appendEventText(std::string& out, const TagEvent& e, bool withUri) {
    out += isoUtc(e.time);
    out += ' ';
    out += eventName(e.kind);
    out += ' ';
    out += e.epc;
    if (withUri) {
        out += ' ';
        out += e.uri;
    }
    out += " port=" + std::to_string(e.com);
    if (!e.device.empty()) {
        out += " device=";
        out += e.device;
    }
    out += " first_seen=" + isoUtc(e.firstSeen);
    out += " last_seen=" + isoUtc(e.lastSeen);
    out += " reads=" + std::to_string(e.reads);
    if (e.kind == EventKind::Departed) {
        out += " reason=";
        out += reasonName(e.reason);
    }
    out += " id=" + e.id;
    out += '\n';
}

} // namespace vq::reads
