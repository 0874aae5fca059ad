// docs/protocol.md is the page a reader is built from. Every command, status, tag error and
// baud code of protocol/codes.h must stand there as the tables have it, and the page must name
// no code the tables lack.
#include "protocol/codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vq::proto {
namespace {

std::vector<std::string> pageLines() {
    std::ifstream in(VQ_PROTOCOL_PAGE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines under a "## " heading, up to the next one.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## " + title;
        } else if (inside) {
            out.push_back(line);
        }
    }
    return out;
}

unsigned hexByte(const std::string& digits) {
    return static_cast<unsigned>(std::stoul(digits, nullptr, 16));
}

std::string hexName(unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// Codes of a table that hold an entry, as a set, from a lookup that answers every byte.
template <typename Lookup> std::set<unsigned> codesWhere(Lookup known) {
    std::set<unsigned> codes;
    for (unsigned code = 0; code <= 0xFF; ++code) {
        if (known(static_cast<std::uint8_t>(code))) {
            codes.insert(code);
        }
    }
    return codes;
}

void expectSameCodes(const std::set<unsigned>& table, const std::set<unsigned>& page,
                     const char* what) {
    for (const unsigned code : table) {
        EXPECT_TRUE(page.count(code)) << what << " " << hexName(code) << " is missing on the page";
    }
    for (const unsigned code : page) {
        EXPECT_TRUE(table.count(code)) << what << " " << hexName(code) << " is not in codes.h";
    }
}

class ProtocolPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(lines_.empty()) << "cannot read " << VQ_PROTOCOL_PAGE; }
    std::vector<std::string> lines_ = pageLines();
};

TEST_F(ProtocolPage, EveryCommandHasItsHeadingWithTheTablesCodeAndName) {
    // "### 0x22 G2Write and 0x23 G2WriteBlock": one heading may name several commands.
    const std::regex command(R"(0x([0-9A-Fa-f]{2}) ([A-Za-z0-9]+))");
    std::map<unsigned, std::string> page;
    for (const std::string& line : lines_) {
        if (line.rfind("### ", 0) != 0) {
            continue;
        }
        for (std::sregex_iterator m(line.begin(), line.end(), command), end; m != end; ++m) {
            const unsigned code = hexByte((*m)[1]);
            EXPECT_TRUE(page.emplace(code, (*m)[2]).second) << hexName(code) << " twice";
        }
    }
    const auto table = codesWhere([](std::uint8_t c) { return commandName(c) != nullptr; });
    for (const unsigned code : table) {
        const auto it = page.find(code);
        EXPECT_TRUE(it != page.end() && it->second == commandName(static_cast<std::uint8_t>(code)))
            << commandName(static_cast<std::uint8_t>(code)) << " is " << hexName(code)
            << " in codes.h and "
            << (it == page.end() ? "has no heading with that code" : "that code is " + it->second)
            << " on the page";
    }
    for (const auto& [code, name] : page) {
        EXPECT_TRUE(table.count(code)) << name << " " << hexName(code) << " is not in codes.h";
    }
}

TEST_F(ProtocolPage, StatusTableHoldsEveryStatusAReaderSends) {
    // Rows "| 0x13 | ..." and "| 0x15-0x18 | ...".
    const std::regex row(R"(^\| 0x([0-9A-Fa-f]{2})(?:-0x([0-9A-Fa-f]{2}))? \|)");
    std::set<unsigned> page;
    for (const std::string& line : section(lines_, "Status codes")) {
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            const unsigned first = hexByte(m[1]);
            const unsigned last = m[2].matched ? hexByte(m[2]) : first;
            for (unsigned code = first; code <= last; ++code) {
                page.insert(code);
            }
        }
    }
    // The driver's own results for a failed transport never travel, so the page has no row.
    const auto table = codesWhere([](std::uint8_t c) {
        const bool driverOwn = c >= status::CommError && c <= status::InvalidPort;
        return statusName(c) != nullptr && !driverOwn;
    });
    expectSameCodes(table, page, "status");
}

TEST_F(ProtocolPage, TagErrorCodesAreTheTables) {
    // "Tag error codes (EPC Gen2): 0x00 other error, 0x03 ..." up to the blank line.
    std::string paragraph;
    for (const std::string& line : section(lines_, "Status codes")) {
        if (!paragraph.empty() && line.empty()) {
            break;
        }
        if (!paragraph.empty() || line.rfind("Tag error codes", 0) == 0) {
            paragraph += line + " ";
        }
    }
    const std::regex code(R"(0x([0-9A-Fa-f]{2}))");
    std::set<unsigned> page;
    for (std::sregex_iterator m(paragraph.begin(), paragraph.end(), code), end; m != end; ++m) {
        page.insert(hexByte((*m)[1]));
    }
    ASSERT_FALSE(page.empty()) << "no tag error paragraph under \"Status codes\"";
    expectSameCodes(codesWhere([](std::uint8_t c) { return *tagErrorText(c) != '\0'; }), page,
                    "tag error");
}

TEST_F(ProtocolPage, LineRatesAreTheBaudTable) {
    const std::regex row(R"(^\| (\d+) +\| (\d+) +\|)");
    std::map<unsigned, std::uint32_t> page;
    for (const std::string& line : section(lines_, "Line rates")) {
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            page.emplace(std::stoul(m[1]), static_cast<std::uint32_t>(std::stoul(m[2])));
        }
    }
    std::map<unsigned, std::uint32_t> table;
    for (const BaudRate& rate : kBaudRates) {
        table.emplace(rate.code, rate.bitsPerSecond);
    }
    EXPECT_EQ(page, table);
}

} // namespace
} // namespace vq::proto
