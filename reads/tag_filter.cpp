#include "reads/tag_filter.h"

#include "protocol/hex.h"

#include <algorithm>
#include <cctype>

namespace vq::reads {

namespace {

std::string upper(std::string_view hex) {
    std::string out(hex);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool startsWithAny(std::string_view epc, const std::vector<std::string>& prefixes) {
    return std::ranges::any_of(prefixes, [&](const std::string& p) { return epc.starts_with(p); });
}

} // namespace

std::optional<std::string> TagFilter::prefixProblem(std::string_view hex) {
    if (hex.empty()) {
        return std::string("an EPC prefix needs at least one hex digit");
    }
    const auto bad = std::ranges::find_if_not(
        hex, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (bad != hex.end()) {
        return "'" + std::string(1, *bad) + "' at " + std::to_string(bad - hex.begin() + 1) +
               " is not a hex digit (0-9, A-F)";
    }
    return std::nullopt;
}

void TagFilter::include(std::string_view hexPrefix) {
    included_.push_back(upper(hexPrefix));
}

void TagFilter::exclude(std::string_view hexPrefix) {
    excluded_.push_back(upper(hexPrefix));
}

void TagFilter::match(gs1::EpcPattern pattern) {
    patterns_.push_back(std::move(pattern));
}

bool TagFilter::passes(std::string_view epcHex) const {
    if (startsWithAny(epcHex, excluded_)) {
        return false;
    }
    if (included_.empty() && patterns_.empty()) {
        return true;
    }
    if (startsWithAny(epcHex, included_)) {
        return true;
    }
    if (patterns_.empty()) {
        return false;
    }
    const auto bytes = proto::parseHex(epcHex);
    if (!bytes) {
        return false;
    }
    const gs1::DecodedEpc decoded = gs1::decode(*bytes);
    return std::ranges::any_of(patterns_,
                               [&](const gs1::EpcPattern& p) { return p.matches(decoded); });
}

} // namespace vq::reads
