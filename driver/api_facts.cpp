// The reader's tables and rules for programs that reach the reader only through this library
// (the Python package): the figures and texts come from protocol/, as the driver's own checks.
#include "driver/api_support.h"
#include "driver/vq_uhf_ext.h"
#include "protocol/codes.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"

#include <iterator>

using namespace vq::drv;
using namespace vq::proto::status;

namespace {

std::uint8_t lowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

template <class T> void put(T* out, T value) {
    if (out != nullptr) {
        *out = value;
    }
}

} // namespace

extern "C" {

const char* VqUhf_ResultText(int32_t result) {
    return vq::proto::statusText(lowByte(result));
}

const char* VqUhf_TagErrorText(int32_t tagError) {
    return vq::proto::tagErrorText(lowByte(tagError));
}

int32_t VqUhf_ResultCode(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    const auto code = vq::proto::statusCodeNamed(name);
    return code ? *code : -1;
}

int32_t VqUhf_InventoryListState(int32_t result, int32_t iso6b) {
    const bool carries = iso6b != 0 ? vq::proto::iso6bInventoryResultCarriesIds(result)
                                    : vq::proto::inventoryResultCarriesRecords(result);
    if (!carries) {
        return 0;
    }
    const std::int32_t finished = iso6b != 0 ? B6InventoryDone : InventoryDone;
    return result == finished || result == NoTag ? 1 : 2;
}

int32_t VqUhf_ParameterInForce(int32_t result) {
    return vq::proto::parameterInForce(result) ? 1 : 0;
}

int32_t VqUhf_Band(int32_t code, const char** name, int32_t* baseKHz, int32_t* stepKHz,
                   int32_t* channels) {
    const vq::proto::Band* band = code >= 0 ? vq::proto::bandOfCode(code) : nullptr;
    if (band == nullptr) {
        return ParameterError;
    }
    put(name, band->name);
    put(baseKHz, static_cast<int32_t>(band->baseKHz));
    put(stepKHz, static_cast<int32_t>(band->stepKHz));
    put(channels, static_cast<int32_t>(band->channels));
    return Ok;
}

int32_t VqUhf_FrequencyBytes(int32_t band, int32_t lowChannel, int32_t highChannel,
                             uint8_t* dmaxfre, uint8_t* dminfre) {
    const auto fits = [](int32_t v) { return v >= 0 && v <= 0xFF; };
    if (!fits(band) || !fits(lowChannel) || !fits(highChannel)) {
        return ParameterError;
    }
    const vq::proto::FrequencyRange range{static_cast<std::uint8_t>(band),
                                          static_cast<std::uint8_t>(lowChannel),
                                          static_cast<std::uint8_t>(highChannel)};
    if (!vq::proto::validFrequency(range)) {
        return ParameterError;
    }
    const vq::proto::FrequencyBytes bytes = vq::proto::encodeFrequency(range);
    put(dmaxfre, bytes.high);
    put(dminfre, bytes.low);
    return Ok;
}

int32_t VqUhf_FrequencyRange(uint8_t dmaxfre, uint8_t dminfre, int32_t* band, int32_t* lowChannel,
                             int32_t* highChannel) {
    const vq::proto::FrequencyRange range = vq::proto::decodeFrequency({dmaxfre, dminfre});
    put(band, static_cast<int32_t>(range.band));
    put(lowChannel, static_cast<int32_t>(range.lowChannel));
    put(highChannel, static_cast<int32_t>(range.highChannel));
    return Ok;
}

int32_t VqUhf_Iso6bConditionMask(int32_t bytes) {
    if (bytes < 1 || bytes > static_cast<int32_t>(vq::proto::kIso6bConditionBytes)) {
        return 0;
    }
    return vq::proto::iso6bConditionMask(static_cast<std::size_t>(bytes));
}

int32_t VqUhf_BaudRate(int32_t index, int32_t* code, int32_t* bitsPerSecond) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(vq::proto::kBaudRates))) {
        return ParameterError;
    }
    const vq::proto::BaudRate& rate = vq::proto::kBaudRates[index];
    put(code, static_cast<int32_t>(rate.code));
    put(bitsPerSecond, static_cast<int32_t>(rate.bitsPerSecond));
    return Ok;
}

int32_t VqUhf_ParameterRange(int32_t parameter, int32_t* min, int32_t* max) {
    int32_t low = 0;
    int32_t high = 0;
    switch (parameter) {
    case VQ_UHF_PARAM_ADDRESS:
        high = vq::proto::kMaxAddress;
        break;
    case VQ_UHF_PARAM_POWER:
        high = vq::proto::kMaxPower;
        break;
    case VQ_UHF_PARAM_SCAN_TIME:
        low = vq::proto::kMinScanTime;
        high = vq::proto::kMaxScanTime;
        break;
    default:
        return ParameterError;
    }
    put(min, low);
    put(max, high);
    return Ok;
}

int32_t VqUhf_DefaultParameters(uint8_t* address, uint8_t* powerDbm, uint8_t* dmaxfre,
                                uint8_t* dminfre, uint8_t* baud, uint8_t* scanTime) {
    const vq::proto::ReaderParameters& d = vq::proto::kDefaultParameters;
    const vq::proto::FrequencyBytes freq = vq::proto::encodeFrequency(d.frequency);
    put(address, d.address);
    put(powerDbm, d.power);
    put(dmaxfre, freq.high);
    put(dminfre, freq.low);
    put(baud, d.baudCode);
    put(scanTime, d.scanTime);
    return Ok;
}

} // extern "C"
