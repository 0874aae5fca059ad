/*
 * Reads back what a commissioning run left behind, so that a test can compare it with what it
 * asked for. The two readers go line by line and record a non-fatal failure for a line they cannot
 * take, then go on, so a result can be shorter than its file. The EPC of a serial is worked out
 * from a template text, as the expected value.
 */
#include "commission_checks.h"

#include "commission/json_line.h"
#include "gs1/epc_encode.h"
#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vq::test {

std::vector<DumpedTag> readDump(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "no dump " << path;
    std::vector<DumpedTag> tags;
    for (std::string line; std::getline(in, line);) {
        // The one nested object, taken out whole; the rest is flat.
        DumpedTag tag;
        const auto begin = line.find(R"("locks":{)");
        const auto end = line.find('}', begin);
        if (begin == std::string::npos || end == std::string::npos) {
            ADD_FAILURE() << "no locks in " << line;
            continue;
        }
        // The match is 9 characters with its brace at begin + 8, so this copies from '{' to '}'
        // inclusive. The erase below takes one character more, the comma before the next member.
        tag.locks = line.substr(begin + 8, end - begin - 7);
        line.erase(begin, end - begin + 2);
        const auto o = commission::JsonObject::parse(line);
        if (!o || !o->text("tid") || !o->text("epc") || !o->text("access_password")) {
            ADD_FAILURE() << "not a tag: " << line;
            continue;
        }
        tag.tid = *o->text("tid");
        tag.epc = *o->text("epc");
        tag.accessPassword = *o->text("access_password");
        tags.push_back(tag);
    }
    return tags;
}

// A file that does not open gives no events and no failure here.
std::vector<commission::Event> readJournal(const std::string& path) {
    std::ifstream in(path);
    std::vector<commission::Event> events;
    for (std::string line; std::getline(in, line);) {
        auto e = commission::eventFromJsonLine(line);
        if (const auto* why = std::get_if<std::string>(&e)) {
            ADD_FAILURE() << *why << ": " << line;
            continue;
        }
        events.push_back(std::get<commission::Event>(e));
    }
    return events;
}

std::string epcOfSerial(const std::string& tagTemplate, std::uint64_t serial) {
    const auto t = gs1::SerialTemplate::parse(tagTemplate);
    if (!std::holds_alternative<gs1::SerialTemplate>(t)) {
        ADD_FAILURE() << std::get<std::string>(t);
        return {};
    }
    return proto::toHex(std::get<gs1::SerialTemplate>(t).epc(serial).epc);
}

} // namespace vq::test
