// The table of reader operations that the generic tests run (tests/support/api_calls.cpp) holds
// every operation the library exports, so a new operation cannot miss the port-not-open and
// missing-pointer tests.
#include "api_calls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

// The names between "global:" and "local:" of the library's version script.
std::set<std::string> exportedNames() {
    std::ifstream in(VQ_EXPORTS_MAP);
    std::set<std::string> names;
    const std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*);)");
    bool global = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("global:") != std::string::npos) {
            global = true;
        } else if (line.find("local:") != std::string::npos) {
            global = false;
        } else if (global) {
            for (std::sregex_iterator m(line.begin(), line.end(), name), end; m != end; ++m) {
                names.insert((*m)[1]);
            }
        }
    }
    return names;
}

TEST(OperationTable, HoldsEveryExportedReaderOperation) {
    std::set<std::string> expected;
    for (const std::string& name : exportedNames()) {
        const bool portFunction =
            name == "OpenComPort" || name == "AutoOpenComPort" || name == "CloseSpecComPort";
        const bool extension = name.rfind("VqUhf_", 0) == 0;
        if (!portFunction && !extension) {
            expected.insert(name);
        }
    }
    ASSERT_FALSE(expected.empty()) << "no operations read from " << VQ_EXPORTS_MAP;
    std::set<std::string> table;
    for (const auto& op : vq::test::readerOperations()) {
        EXPECT_TRUE(table.insert(op.name).second) << op.name << " twice";
    }
    EXPECT_EQ(table, expected);
}

} // namespace
