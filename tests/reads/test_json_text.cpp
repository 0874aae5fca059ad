#include "reads/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::reads {
namespace {

TEST(JsonString, EscapesWhatJsonRequiresAndRepairsBadUtf8) {
    const struct {
        std::string in;
        std::string out;
    } rows[] = {
        {"", "\"\""},
        {"Communication error", "\"Communication error\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x93\xA6",
         "\"\xC3\xA9t\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x93\xA6\""},
        // A lone continuation byte, a cut sequence, an overlong '/', a surrogate, past U+10FFFF.
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"a\xE2\x80", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(jsonString(r.in), r.out) << r.in;
    }
}

} // namespace
} // namespace vq::reads
