// ISO 18000-6B operations: inventories, byte read and write, byte lock and lock check.
#include "driver/UHFReader_DLL_Head.h"
#include "driver/api_support.h"
#include "driver/inventory_exchange.h"

using namespace vq::drv;
using namespace vq::proto::status;
namespace proto = vq::proto;
using proto::Cmd;

extern "C" {

int32_t Inventory_6B(uint8_t* comAdr, uint8_t* id, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"ID buffer", id}})) {
            return refuse(*why);
        }
        const Answer a = command(port, comAdr, Cmd::B6InventoryOne, {}, proto::kIso6bIdBytes);
        if (a.result == Ok) {
            std::ranges::copy(a.frame.data, id);
        }
        return a.result;
    });
}

int32_t inventory2_6B(uint8_t* comAdr, uint8_t condition, int32_t startAddress, uint8_t mask,
                      uint8_t* conditionContent, uint8_t* idList, int32_t* cardNum,
                      int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"reader address", comAdr},
                                {"condition content", conditionContent},
                                {"ID list", idList},
                                {"tag count", cardNum}})) {
            return refuse(*why);
        }
        if (auto why = proto::iso6bAddressProblem(startAddress)) {
            return refuse(*why);
        }
        proto::B6ConditionRequest req{condition, static_cast<std::uint8_t>(startAddress), mask, {}};
        std::copy_n(conditionContent, proto::kIso6bConditionBytes, req.content.begin());
        if (auto why = req.problem()) {
            return refuse(*why);
        }
        *cardNum = 0;
        const auto request = req.encode();
        return collectInventory(port, comAdr, Cmd::B6InventoryCondition, request,
                                std::span(idList, proto::kInventoryListSize), proto::kIso6bIdBytes,
                                proto::endsIso6bInventoryWithRecords, B6MoreData, nullptr, cardNum);
    });
}

int32_t ReadCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress, uint8_t num, uint8_t* data,
                    int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"ID", id}, {"data buffer", data}, {"error code", errorCode}})) {
            return refuse(*why);
        }
        if (auto why = proto::iso6bAddressProblem(startAddress)) {
            return refuse(*why);
        }
        proto::B6ReadRequest req{{}, static_cast<std::uint8_t>(startAddress), num};
        std::copy_n(id, proto::kIso6bIdBytes, req.id.begin());
        if (auto why = req.problem()) {
            return refuse(*why);
        }
        const Answer a = command(port, comAdr, Cmd::B6Read, req.encode(), num);
        if (a.result == Ok) {
            std::ranges::copy(a.frame.data, data);
        }
        return tagResult(a, errorCode);
    });
}

int32_t WriteCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress, uint8_t* writeData,
                     uint8_t writeDataLen, int32_t* writtenNum, int32_t* errorCode,
                     int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"ID", id},
                                {"write data", writeData},
                                {"written count", writtenNum},
                                {"error code", errorCode}})) {
            return refuse(*why);
        }
        if (auto why = proto::iso6bAddressProblem(startAddress)) {
            return refuse(*why);
        }
        proto::B6WriteRequest req{
            {}, static_cast<std::uint8_t>(startAddress), {writeData, writeData + writeDataLen}};
        std::copy_n(id, proto::kIso6bIdBytes, req.id.begin());
        if (auto why = req.problem()) {
            return refuse(*why);
        }
        const Answer a = command(port, comAdr, Cmd::B6Write, req.encode(), 0);
        if (a.result == Ok) {
            *writtenNum = writeDataLen;
        } else if (a.result == LockedBytes) {
            if (a.frame.data[0] >= writeDataLen) {
                setLastError("the reader stopped at a locked byte but counts " +
                             std::to_string(a.frame.data[0]) + " of " +
                             std::to_string(writeDataLen) + " bytes written");
                return LengthError;
            }
            *writtenNum = a.frame.data[0];
        }
        return tagResult(a, errorCode);
    });
}

int32_t LockByte_6B(uint8_t* comAdr, uint8_t* id, int32_t address, int32_t* errorCode,
                    int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"ID", id}, {"error code", errorCode}})) {
            return refuse(*why);
        }
        if (auto why = proto::iso6bAddressProblem(address)) {
            return refuse(*why);
        }
        proto::B6ByteRequest req{{}, static_cast<std::uint8_t>(address)};
        std::copy_n(id, proto::kIso6bIdBytes, req.id.begin());
        return tagResult(command(port, comAdr, Cmd::B6LockByte, req.encode(), 0), errorCode);
    });
}

int32_t CheckLock_6B(uint8_t* comAdr, uint8_t* id, int32_t address, uint8_t* lockState,
                     int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why =
                missing({{"ID", id}, {"lock state", lockState}, {"error code", errorCode}})) {
            return refuse(*why);
        }
        if (auto why = proto::iso6bAddressProblem(address)) {
            return refuse(*why);
        }
        proto::B6ByteRequest req{{}, static_cast<std::uint8_t>(address)};
        std::copy_n(id, proto::kIso6bIdBytes, req.id.begin());
        const Answer a = command(port, comAdr, Cmd::B6CheckLock, req.encode(), 1);
        if (a.result == Ok) {
            *lockState = a.frame.data[0];
        }
        return tagResult(a, errorCode);
    });
}

} // extern "C"
