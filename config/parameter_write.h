#pragma once

#include "protocol/codes.h"

#include <cstdint>
#include <functional>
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

// Address 0x00, the top of the power list, the whole User band, 57600 bit/s, 3 s.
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
inline constexpr std::uint8_t kDefaultScanTime = 30; // x 100 ms

// Values of "Set Parameter" from the selected indices (-1 for a list without a selection); the
// address is the already converted text of the new-address field.
ParameterSet parametersFromControls(int address, int powerIndex, int bandCode, int minIndex,
                                    int maxIndex, int baudIndex, int scanTimeIndex);

enum class WriteKind { Set, Default };
enum class WriteStep { Address, Power, Frequency, BaudRate, ScanTime };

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
