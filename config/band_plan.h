#pragma once

#include "protocol/reader_params.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The five frequency bands a reader can hold, and the texts the window shows for a frequency.
namespace vq::config {

struct Band {
    const char* caption; // caption of the band's radio button
    int channels;        // channel n exists for 0 <= n < channels
};

inline constexpr int kBandCount = static_cast<int>(proto::kBandCount);
// The band the window shows first and the factory parameters choose: "User".
inline constexpr int kUserBand = 0;

// True for the codes 0..4 that name a band; the reader's four-bit code can carry 5..15 too.
bool isBandCode(int code);

// The code of a band named as the band table names it ("US", "Chinese 2"; any case, blanks
// ignored) or by its code ("2"); nothing for any other text.
std::optional<int> bandCodeOfName(std::string_view text);
// "User, Chinese 2, US, Korean or EU": the names bandCodeOfName takes, for messages.
std::string bandNameList();

// The band with this code (0..4); throws std::out_of_range for any other code.
const Band& band(int code);

// proto::channelMHz of the band with this code. The channel is not limited to the band's list:
// the reader may report any six-bit channel.
double channelMHz(int code, int channel);

// Item of the two frequency lists, proto::mhzText and " MHz": "902.6 MHz".
std::string listItemText(int code, int channel, char decimalSeparator);

// Text of the information fields, proto::mhzText and "MHz": "902.6MHz".
std::string infoText(double mhz, char decimalSeparator);

// Items of both frequency lists for a band, index = channel number.
std::vector<std::string> channelListItems(int code, char decimalSeparator);

} // namespace vq::config
