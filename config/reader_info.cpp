#include "config/reader_info.h"
#include "protocol/hex.h"

#include "config/band_plan.h"
#include "protocol/reader_params.h"

#include <algorithm>
#include <cstdio>

namespace vq::config {
namespace {

std::string zeroPad2(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return buf;
}

std::optional<int> indexWithin(int index, int count) {
    if (index >= 0 && index < count) {
        return index;
    }
    return std::nullopt;
}

} // namespace

std::string scanTimeText(int units) {
    return std::to_string(units) + "*100ms";
}

std::string versionText(int major, int minor) {
    return zeroPad2(major) + "." + zeroPad2(minor);
}

ReaderInfoView deriveReaderInfo(const ReaderInfoRaw& raw, const ReaderInfoContext& context) {
    ReaderInfoView view;
    view.versionText = versionText(raw.versionMajor, raw.versionMinor);

    view.addressHex = proto::hexDigits(raw.address);

    view.scanTimeText = scanTimeText(raw.scanTime);
    if (raw.scanTime >= kMinScanTime) {
        view.scanTimeIndex = raw.scanTime - kMinScanTime;
    }

    view.powerText = std::to_string(raw.power);
    view.powerIndex = std::min<int>(raw.power, kPowerItems - 1);

    const proto::FrequencyRange range = proto::decodeFrequency({raw.maxFreqByte, raw.minFreqByte});
    int listCount = context.listCount;
    if (isBandCode(range.band)) {
        view.bandCode = range.band;
        view.minMHz = channelMHz(range.band, range.lowChannel);
        view.maxMHz = channelMHz(range.band, range.highChannel);
        listCount = band(range.band).channels;
    } else {
        view.minMHz = context.previousMinMHz;
        view.maxMHz = context.previousMaxMHz;
    }
    view.minText = infoText(view.minMHz, context.decimalSeparator);
    view.maxText = infoText(view.maxMHz, context.decimalSeparator);
    view.untickSameFrequency = view.minMHz != view.maxMHz;
    view.minListIndex = indexWithin(range.lowChannel, listCount);
    view.maxListIndex = indexWithin(range.highChannel, listCount);

    if (raw.readerType == kQuorvaneType) {
        view.typeText = "Quorvane";
    }
    view.protocolsTicked = (raw.protocolFlags & proto::kProtocolGen2And6B) != 0;
    return view;
}

} // namespace vq::config
