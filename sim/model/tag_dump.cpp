#include "sim/model/tag_dump.h"

#include "protocol/gen2_memory.h"
#include "protocol/hex.h"

#include <array>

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
    constexpr std::array<std::pair<LockField, const char*>, kLockFieldCount> kFields{{
        {LockField::Kill, "kill"},
        {LockField::Access, "access"},
        {LockField::Epc, "epc"},
        {LockField::Tid, "tid"},
        {LockField::User, "user"},
    }};
    line += ",\"locks\":{";
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const LockBits bits = tag.lockBits(kFields[i].first);
        const std::uint8_t level =
            static_cast<std::uint8_t>((bits.pwd ? 2 : 0) | (bits.perma ? 1 : 0));
        line += std::string(i == 0 ? "" : ",") + "\"" + kFields[i].second + "\":\"" +
                proto::lockLevelName(level) + "\"";
    }
    line += "}";
    line += ",\"user\":\"" + hexOfWords(tag.bankWords(Bank::User)) + "\"";
    line += std::string(",\"killed\":") + boolean(tag.killed());
    line += std::string(",\"read_protected\":") + boolean(tag.readProtected());
    return line + "}";
}

} // namespace vq::sim
