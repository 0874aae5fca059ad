/*
 * Builds one line of JSON for a Gen2 tag by appending to a single string in a fixed field order.
 * Byte values go straight to proto::toHex, while words and passwords are first split into bytes,
 * high byte first.
 */
#include "sim/model/tag_dump.h"

#include "protocol/hex.h"

#include <algorithm>

namespace vq::sim {

namespace {

std::string hexOfWords(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * words.size());
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return proto::toHex(bytes);
}

// The high word goes first, so 0x12345678 becomes the bytes 12 34 56 78 and reads in the usual
// order.
std::string hexOfPassword(std::uint32_t password) {
    return hexOfWords({static_cast<std::uint16_t>(password >> 16),
                       static_cast<std::uint16_t>(password & 0xFFFF)});
}

const char* boolean(bool b) {
    return b ? "true" : "false";
}

} // namespace

std::string dumpLine(const Gen2Tag& tag) {
    std::string line = "{\"tid\":\"" + proto::toHex(tag.tid()) + "\"";
    line += ",\"epc\":\"" + proto::toHex(tag.epc()) + "\"";
    line += ",\"pc\":\"" + hexOfWords({tag.pc()}) + "\"";
    line += ",\"kill_password\":\"" + hexOfPassword(tag.killPassword()) + "\"";
    line += ",\"access_password\":\"" + hexOfPassword(tag.accessPassword()) + "\"";
    line += ",\"locks\":{";
    for (const auto& [name, field] : kLockFieldNames) {
        const LockBits bits = tag.lockBits(field);
        // kLockSettingNames must have an entry for each value lockBits can return, since the entry
        // found is used directly.
        const auto setting =
            std::ranges::find(kLockSettingNames, bits, &std::pair<const char*, LockBits>::second);
        // The first entry, known by its field, gets no comma before it, so the fields in the table
        // must be distinct.
        line += std::string(field == kLockFieldNames[0].second ? "" : ",") + "\"" + name + "\":\"" +
                setting->first + "\"";
    }
    line += "}";
    line += ",\"user\":\"" + hexOfWords(tag.bankWords(Bank::User)) + "\"";
    line += std::string(",\"killed\":") + boolean(tag.killed());
    line += std::string(",\"read_protected\":") + boolean(tag.readProtected());
    return line + "}";
}

} // namespace vq::sim
