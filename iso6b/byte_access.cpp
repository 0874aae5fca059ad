#include "iso6b/byte_access.h"

#include "log/UHFReader_Head.h"

#include <algorithm>

namespace vq::iso6b {

std::optional<std::string> writeDataProblem(std::string_view writeData) {
    if (writeData.empty() || writeData.size() % 2 != 0)
        return std::string(kWriteDataNotBytes);
    if (writeData.size() / 2 > kWriteBufferSize)
        return std::string(kWriteDataTooLong);
    return std::nullopt;
}

LoopDecision byteLoopDecision(bool readDown, bool writeDown, std::string_view writeData,
                              std::string_view startAddress, std::string_view length) {
    if (writeDown) {
        if (auto problem = writeDataProblem(writeData))
            return {LoopStep::RaiseWrite, std::move(*problem)};
    }
    if (readDown || writeDown) {
        if (startAddress.empty() || length.empty())
            return {LoopStep::RaiseBoth, kAddressOrLengthEmpty};
        return {LoopStep::Start, {}};
    }
    return {LoopStep::Stop, {}};
}

WriteData writeDataBytes(std::string_view writeData) {
    WriteData data;
    getCharStr(writeData, data.bytes.data(), data.bytes.size());
    data.count = static_cast<std::uint8_t>(std::min(writeData.size() / 2, kWriteBufferSize));
    return data;
}

std::string memoLine(std::span<const std::uint8_t> bytes) {
    return getHexStr(getStr(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

std::optional<std::string> lockStateLine(std::uint8_t lockState) {
    if (lockState == 0)
        return " \"Check Lock\"Command Response=0x00(The Byte is unlocked)";
    if (lockState == 1)
        return " \"Check Lock\"Command Response=0x01(The Byte is locked)";
    return std::nullopt;
}

} // namespace vq::iso6b
