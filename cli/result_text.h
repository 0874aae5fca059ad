// Texts of the driver's result codes and of the tags' error codes, as the operator knows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vq::cli {

// Empty for codes that have no text.
std::string_view resultCodeText(std::uint8_t code);
std::string_view tagErrorText(std::uint8_t code);

} // namespace vq::cli
