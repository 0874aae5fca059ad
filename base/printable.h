#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq::base {

// The longest value a message quotes whole; longer ones are cut.
inline constexpr std::size_t kQuotedValueLimit = 64;

// A value from outside (an argument, a file, a field) made safe to put in a message for a
// terminal or a log: control characters (C0, DEL, C1) and bytes that are not UTF-8 are shown
// escaped (\n, \t, \e, \xNN), so that no value can move the cursor, clear the screen or forge a
// line; a value longer than `limit` characters is cut and says how much was left out
// ("...(+130936 bytes)").
std::string printable(std::string_view value, std::size_t limit = kQuotedValueLimit);

// printable(value) in single quotes, as messages name a value: 'COM7'.
std::string quoted(std::string_view value, std::size_t limit = kQuotedValueLimit);

} // namespace vq::base
