/*
 * Turns the text of an EPC list into the EPCs' bytes in list order, with the line number of each
 * and a hash of the whole text. readEpcList loads the file and hands its bytes to parseEpcList,
 * which hashes them before splitting, trims each line and lets epcOfLine convert it. A malformed
 * line ends the parse at once, while repeated EPCs are gathered to the end and reported together.
 * The caller gets a full list or one message, not a partial list.
 */
#include "commission/epc_list.h"

#include "base/printable.h"
#include "gs1/epc_encode.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace vq::commission {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    // The carriage return of a CRLF file is dropped here; parseEpcList splits at the line feed
    // alone.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A line starting with "urn:" is judged as a URI only and does not fall back to hex. Hex must make
// whole 16-bit words: "3034" is two bytes and passes, "303425" is three and is refused.
std::variant<std::vector<std::uint8_t>, std::string> epcOfLine(std::string_view line) {
    if (line.starts_with("urn:")) {
        if (!line.starts_with("urn:epc:tag:") && !line.starts_with("urn:epc:id:")) {
            return std::string("neither a tag URI (urn:epc:tag:) nor a pure identity URI "
                               "(urn:epc:id:)");
        }
        gs1::EncodeResult r = gs1::encode(line);
        if (!r.ok()) {
            return std::move(r.error);
        }
        if (r.epc.size() > proto::kMaxEpcBytes) {
            return "its EPC is longer than the " + std::to_string(proto::kMaxEpcBytes) +
                   " bytes a tag holds";
        }
        return std::move(r.epc);
    }
    auto bytes = proto::parseHex(line);
    if (!bytes || bytes->empty() || bytes->size() % 2 != 0) {
        return std::string("neither an EPC URI nor whole 16-bit words of hex");
    }
    if (bytes->size() > proto::kMaxEpcBytes) {
        return "longer than the " + std::to_string(proto::kMaxEpcBytes) + " bytes a tag holds";
    }
    return std::move(*bytes);
}

} // namespace

std::string contentHash(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed, and
        // the hash would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(h));
    return text;
}

std::variant<EpcList, std::string> parseEpcList(std::string_view text) {
    EpcList list;
    list.hash = contentHash(text);
    // Keyed by the encoded bytes, so a URI and a hex line that mean the same EPC count as
    // duplicates.
    std::unordered_map<std::string, std::size_t> firstLine; // the EPC's hex -> its line
    std::string duplicates;
    std::size_t duplicateCount = 0;
    std::size_t number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack its line feed. Since npos + 1 wraps to 0, substr would then
        // return the same text again and the loop would not end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so messages give the line as an
        // editor shows it.
        ++number;
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto epc = epcOfLine(line);
        if (auto* why = std::get_if<std::string>(&epc)) {
            return "line " + std::to_string(number) + ": " + *why;
        }
        if (list.epcs.size() == kMaxEpcListEntries) {
            return "more than " + std::to_string(kMaxEpcListEntries) + " EPCs";
        }
        auto& bytes = std::get<std::vector<std::uint8_t>>(epc);
        const std::string hex = proto::toHex(bytes);
        const auto [at, added] = firstLine.emplace(hex, number);
        if (!added) {
            // The count goes on past the ten pairs spelled out: 13 repeats give ten pairs "and 3
            // more".
            if (++duplicateCount <= 10) {
                duplicates += (duplicates.empty() ? "" : "; ") + hex + " on lines " +
                              std::to_string(at->second) + " and " + std::to_string(number);
            }
            continue;
        }
        // Both vectors grow together, so index i in one belongs to index i in the other.
        list.epcs.push_back(std::move(bytes));
        list.lines.push_back(number);
    }
    if (duplicateCount != 0) {
        return "an EPC is given once only: " + duplicates +
               (duplicateCount > 10 ? " and " + std::to_string(duplicateCount - 10) + " more" : "");
    }
    if (list.epcs.empty()) {
        return std::string("no EPC in it");
    }
    return list;
}

std::variant<EpcList, std::string> readEpcList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot read '" + base::printable(path) + "'";
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return "cannot read '" + base::printable(path) + "'";
    }
    return parseEpcList(text);
}

} // namespace vq::commission
