#pragma once

#include "protocol/codes.h"
#include "protocol/reader_params.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// The reader's answer to a write was lost or spoiled on the line: the reader may or may not
// have taken the write.
bool answerUnclear(int result);

// How to find where a reader is after an address or baud-rate write whose answer was unclear.
struct ReaderProbe {
    // Whether the reader answers at this address, on the line as it is.
    std::function<bool(std::uint8_t address)> answersAtAddress;
    // Whether the reader answers at this baud code, the line switched to it; the line stays at
    // the last rate asked.
    std::function<bool(std::uint8_t baudCode)> answersAtBaud;
    std::uint8_t baudCode = 0; // the rate the line talks at before the writes
    int rounds = 3;            // each candidate is asked at most this often: the probe's own
                               // answers cross the same poor line
};

struct StepResult {
    WriteStep step;
    int result;
    // Only with a probe, for an address or rate write whose answer was unclear: the values the
    // reader may have (the one before, the one written), and the one it answered at, nothing
    // when it answered at neither.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> possible;
    std::optional<std::uint8_t> found;
    // False for a write not sent because the reader's address or rate was lost before it.
    bool sent = true;

    // The value written is the reader's now: the answer said so, or the probe found it.
    bool tookEffect() const;
};

// Writes the chosen parameters in the order "Set Parameter" writes them: address, power,
// frequency, baud rate, scan time; each one whatever the earlier ones returned. Once an address
// write takes effect (addressTakesEffect) readerAddress is the new address, so the later writes
// go to it. With a probe, an address or rate write whose answer was unclear is followed by a
// search for the reader at the old and the new value, before anything else is written: the
// later writes go where it answered, and when it answered at neither they are not sent. The
// results in the order of the choice.
std::vector<StepResult> writeParameters(const ParameterChoice& choice, std::uint8_t& readerAddress,
                                        const ParameterCalls& calls,
                                        const ReaderProbe* probe = nullptr);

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
