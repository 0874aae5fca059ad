#pragma once

#include "protocol/codes.h"
#include "protocol/reader_params.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The five reader parameters "Set Parameter" and "Default Parameter" write, and the texts that
// report how each write went.
namespace vq::config {

struct ParameterSet {
    std::uint8_t address;
    std::uint8_t power;
    std::uint8_t maxFreqByte;
    std::uint8_t minFreqByte;
    std::uint8_t baudCode;
    std::uint8_t scanTime; // units of 100 ms
};

// The reader's default set (proto::kDefaultParameters) as the window writes it.
ParameterSet defaultParameters();

// Items of both baud lists, one per rate the reader knows, slowest first: "9600bps".
std::string baudItemText(std::uint32_t bitsPerSecond);
std::vector<std::string> baudListItems();

// The lists hold the rows of proto::kBaudRates in order. Index -> the row's code; an index
// outside the list gives 0xFF, which names no rate.
std::uint8_t baudCodeFromIndex(int index);
// Code -> the index of its row. The rateless codes, which a baud search may leave behind, show
// the items the window always gave them: 3 the item of code 5 (57600), 4 that of code 2 (38400).
int baudIndexFromCode(int code);
inline constexpr int kDefaultBaudIndex = 3; // "57600bps"

// Item 0 of the scan-time list stands for 3 (x 100 ms).
std::uint8_t scanTimeFromIndex(int index);
inline constexpr std::uint8_t kDefaultScanTime = proto::kDefaultParameters.scanTime; // x 100 ms

// Values of "Set Parameter" from the selected indices (-1 for a list without a selection); the
// address is the already converted text of the new-address field.
ParameterSet parametersFromControls(int address, int powerIndex, int bandCode, int minIndex,
                                    int maxIndex, int baudIndex, int scanTimeIndex);

enum class WriteKind { Set, Default };
enum class WriteStep { Address, Power, Frequency, BaudRate, ScanTime };

// The parameters one write sets: "Set Parameter" and "Default Parameter" set all five, a
// command line the ones it names.
struct ParameterChoice {
    std::optional<std::uint8_t> address;
    std::optional<std::uint8_t> power;
    std::optional<proto::FrequencyBytes> frequency;
    std::optional<std::uint8_t> baudCode;
    std::optional<std::uint8_t> scanTime; // units of 100 ms
};
ParameterChoice everyParameter(const ParameterSet& values);

// The driver calls of a parameter write. Each takes the reader address by reference, as the
// driver does, and returns the result.
struct ParameterCalls {
    std::function<int(std::uint8_t& readerAddress, std::uint8_t newAddress)> address;
    std::function<int(std::uint8_t& readerAddress, std::uint8_t dbm)> power;
    std::function<int(std::uint8_t& readerAddress, proto::FrequencyBytes range)> frequency;
    std::function<int(std::uint8_t& readerAddress, std::uint8_t baudCode)> baud;
    std::function<int(std::uint8_t& readerAddress, std::uint8_t scanTime)> scanTime;
};

struct StepResult {
    WriteStep step;
    int result;
};

// Writes the chosen parameters in the order "Set Parameter" writes them: address, power,
// frequency, baud rate, scan time; each one whatever the earlier ones returned. Once an address
// write takes effect (addressTakesEffect) readerAddress is the new address, so the later writes
// go to it. The results in the order written.
std::vector<StepResult> writeParameters(const ParameterChoice& choice, std::uint8_t& readerAddress,
                                        const ParameterCalls& calls);

// " Write " or " Recovery ".
const char* writeVerb(WriteKind kind);

// The reader answers to the new address after an address write that succeeded, kept or not.
bool addressTakesEffect(int result);

using ResultTextFn = std::function<std::string(std::uint8_t)>;

// Collects the status-line summary and the message-box details while the writes run.
class WriteReport {
public:
    WriteReport(WriteKind kind, ResultTextFn resultText);

    void record(WriteStep step, int result);

    const std::string& summary() const { return summary_; }
    // Empty when nothing needs a message box.
    const std::string& details() const { return details_; }

private:
    std::string verb_;
    ResultTextFn resultText_;
    std::string summary_;
    std::string details_;
};

} // namespace vq::config
