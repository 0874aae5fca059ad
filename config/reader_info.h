#pragma once

#include "protocol/reader_params.h"

#include <cstdint>
#include <optional>
#include <string>

// What the reader-information query shows, worked out from the driver's out-values alone.
namespace vq::config {

// Out-values of GetReaderInformation, each 0 when the driver left it untouched.
struct ReaderInfoRaw {
    std::uint8_t address = 0;
    std::uint8_t versionMajor = 0;
    std::uint8_t versionMinor = 0;
    std::uint8_t readerType = 0;
    std::uint8_t protocolFlags = 0;
    std::uint8_t maxFreqByte = 0;
    std::uint8_t minFreqByte = 0;
    std::uint8_t power = 0;
    std::uint8_t scanTime = 0; // units of 100 ms
};

// State of the window the query builds on.
struct ReaderInfoContext {
    double previousMinMHz = 0.0; // frequencies of the previous query (0 before the first)
    double previousMaxMHz = 0.0;
    int listCount = 0; // items in the frequency lists now (those of the selected band)
    char decimalSeparator = '.';
};

struct ReaderInfoView {
    std::string versionText;          // "03.01"
    std::string addressHex;           // "FF", for both address fields
    std::string scanTimeText;         // "30*100ms"
    std::optional<int> scanTimeIndex; // none for a scan time below 3
    std::string powerText;            // decimal, unlimited
    int powerIndex = 0;               // capped at the last item, kMaxListedPower
    std::optional<int> bandCode;      // band to select; none keeps the current band
    double minMHz = 0.0;              // new frequency fields (previous ones for an unknown band)
    double maxMHz = 0.0;
    std::string minText; // "902.6MHz"
    std::string maxText;
    bool untickSameFrequency = false; // only ever unticks, never ticks
    std::optional<int> minListIndex;  // none when the channel lies beyond the list
    std::optional<int> maxListIndex;
    std::string typeText;         // reader model name, empty when unknown
    bool protocolsTicked = false; // both protocol boxes together
};

// The power list offers 0 .. 13 dBm, below what the reader takes (proto::kMaxPower).
inline constexpr std::uint8_t kMaxListedPower = 13;
inline constexpr int kPowerItems = kMaxListedPower + 1;
static_assert(kMaxListedPower <= proto::kMaxPower);
inline constexpr int kMinScanTime = proto::kMinScanTime; // item 0 of the scan-time list
inline constexpr int kMaxScanTime = proto::kMaxScanTime; // the last item

// Item of the scan-time list and text of the information field: "30*100ms".
std::string scanTimeText(int units);

inline constexpr std::uint8_t kQuorvaneType = 8;

// Two-digit zero pad of each part; a three-digit part keeps its three digits ("100.05").
std::string versionText(int major, int minor);

ReaderInfoView deriveReaderInfo(const ReaderInfoRaw& raw, const ReaderInfoContext& context);

} // namespace vq::config
