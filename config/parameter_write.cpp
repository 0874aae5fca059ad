#include "config/parameter_write.h"
#include "protocol/hex.h"

#include "config/band_plan.h"
#include "config/reader_info.h"
#include "protocol/reader_params.h"

#include <algorithm>
#include <utility>

namespace vq::config {
namespace {

const char* stepName(WriteStep step) {
    switch (step) {
    case WriteStep::Address:
        return "Address";
    case WriteStep::Power:
        return "Power";
    case WriteStep::Frequency:
        return "Frequency";
    case WriteStep::BaudRate:
        return "Baud Rate";
    case WriteStep::ScanTime:
        return "InventoryScanTime";
    }
    return "";
}

std::string hex2(int value) {
    return proto::hexDigits(static_cast<std::uint32_t>(value));
}

} // namespace

// The window shows what it wrote: the default power must be an item of its power list.
static_assert(proto::kDefaultParameters.power <= kMaxListedPower);

ParameterSet defaultParameters() {
    const proto::ReaderParameters& d = proto::kDefaultParameters;
    const proto::FrequencyBytes freq = proto::encodeFrequency(d.frequency);
    return {d.address, d.power, freq.high, freq.low, d.baudCode, d.scanTime};
}

std::string baudItemText(std::uint32_t bitsPerSecond) {
    return std::to_string(bitsPerSecond) + "bps";
}

std::vector<std::string> baudListItems() {
    std::vector<std::string> items;
    for (const proto::BaudRate& rate : proto::kBaudRates) {
        items.push_back(baudItemText(rate.bitsPerSecond));
    }
    return items;
}

std::uint8_t baudCodeFromIndex(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(proto::kBaudRates))) {
        return 0xFF;
    }
    return proto::kBaudRates[static_cast<std::size_t>(index)].code;
}

int baudIndexFromCode(int code) {
    for (std::size_t i = 0; i < std::size(proto::kBaudRates); ++i) {
        if (proto::kBaudRates[i].code == code) {
            return static_cast<int>(i);
        }
    }
    // The window's rule for codes without a row: up to 3 as they are, above that code - 2.
    return code <= 3 ? code : code - 2;
}

std::uint8_t scanTimeFromIndex(int index) {
    return static_cast<std::uint8_t>(index + kMinScanTime);
}

ParameterSet parametersFromControls(int address, int powerIndex, int bandCode, int minIndex,
                                    int maxIndex, int baudIndex, int scanTimeIndex) {
    // A list without a selection (-1) gives channel 63 once masked to six bits.
    const proto::FrequencyBytes freq = proto::encodeFrequency(
        {static_cast<std::uint8_t>(bandCode), static_cast<std::uint8_t>(minIndex),
         static_cast<std::uint8_t>(maxIndex)});
    return {static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(powerIndex),
            freq.high,
            freq.low,
            baudCodeFromIndex(baudIndex),
            scanTimeFromIndex(scanTimeIndex)};
}

ParameterChoice everyParameter(const ParameterSet& values) {
    return {values.address, values.power,
            proto::FrequencyBytes{values.maxFreqByte, values.minFreqByte}, values.baudCode,
            values.scanTime};
}

bool answerUnclear(int result) {
    using namespace proto::status;
    return result == CommError || result == CrcError || result == LengthError ||
           result == CommandError;
}

bool StepResult::tookEffect() const {
    return proto::parameterInForce(result) || (possible && found == possible->second);
}

namespace {

// Which of the two values the reader answers at, the new one asked first: a lost answer most
// often follows a write the reader took.
std::optional<std::uint8_t> probeBoth(std::pair<std::uint8_t, std::uint8_t> possible, int rounds,
                                      const std::function<bool(std::uint8_t)>& answersAt) {
    for (int round = 0; round < rounds; ++round) {
        for (const std::uint8_t value : {possible.second, possible.first}) {
            if (answersAt(value)) {
                return value;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<StepResult> writeParameters(const ParameterChoice& choice, std::uint8_t& readerAddress,
                                        const ParameterCalls& calls, const ReaderProbe* probe) {
    std::vector<StepResult> results;
    bool lost = false; // the reader's address or rate is not known: nothing more is sent
    const auto write = [&](WriteStep step, const auto& call) {
        if (lost) {
            results.push_back({step, proto::status::CommError, std::nullopt, std::nullopt, false});
            return false;
        }
        results.push_back({step, call(), std::nullopt, std::nullopt, true});
        return true;
    };
    // After an unclear answer, where the reader is decides where the later writes go.
    const auto settle = [&](std::uint8_t before, std::uint8_t written,
                            const std::function<bool(std::uint8_t)>& answersAt) {
        StepResult& r = results.back();
        if (probe == nullptr || !answerUnclear(r.result)) {
            return;
        }
        r.possible = std::pair{before, written};
        r.found = probeBoth(*r.possible, std::max(probe->rounds, 1), answersAt);
        lost = !r.found;
    };

    if (choice.address) {
        const std::uint8_t before = readerAddress;
        write(WriteStep::Address, [&] { return calls.address(readerAddress, *choice.address); });
        if (addressTakesEffect(results.back().result)) {
            readerAddress = *choice.address;
        }
        settle(before, *choice.address,
               probe ? probe->answersAtAddress : std::function<bool(std::uint8_t)>());
        if (results.back().found) {
            readerAddress = *results.back().found;
        }
    }
    if (choice.power) {
        write(WriteStep::Power, [&] { return calls.power(readerAddress, *choice.power); });
    }
    if (choice.frequency) {
        write(WriteStep::Frequency,
              [&] { return calls.frequency(readerAddress, *choice.frequency); });
    }
    if (choice.baudCode) {
        if (write(WriteStep::BaudRate,
                  [&] { return calls.baud(readerAddress, *choice.baudCode); })) {
            settle(probe ? probe->baudCode : 0, *choice.baudCode,
                   probe ? probe->answersAtBaud : std::function<bool(std::uint8_t)>());
        }
    }
    if (choice.scanTime) {
        write(WriteStep::ScanTime, [&] { return calls.scanTime(readerAddress, *choice.scanTime); });
    }
    return results;
}

const char* writeVerb(WriteKind kind) {
    return kind == WriteKind::Set ? " Write " : " Recovery ";
}

bool addressTakesEffect(int result) {
    return proto::parameterInForce(result);
}

WriteReport::WriteReport(WriteKind kind, ResultTextFn resultText)
    : verb_(writeVerb(kind)), resultText_(std::move(resultText)) {}

void WriteReport::record(WriteStep step, int result) {
    const bool first = step == WriteStep::Address;
    const std::string name = stepName(step);
    // The address fragment opens the summary with the verb; the others follow after a comma.
    summary_ += first ? verb_ : std::string(",");
    if (result == proto::status::Ok) {
        summary_ += name + (first ? " Successfully" : " Success");
        return;
    }
    if (result == proto::status::CommandError) {
        summary_ += name + " Response Command Error";
        return;
    }
    summary_ += name + " Fail";
    if (!first) {
        details_ += "\r\n";
    }
    const std::string text = resultText_ ? resultText_(static_cast<std::uint8_t>(result)) : "";
    details_ += verb_ + name + " Fail Command Response=0x" + hex2(result) + "(" + text + ")";
}

} // namespace vq::config
