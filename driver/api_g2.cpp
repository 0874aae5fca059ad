// EPC Gen2 operations: inventory, memory read, write and erase, lock, kill, EPC write, read
// protection, EAS and user block lock.
#include "driver/UHFReader_DLL_Head.h"
#include "driver/api_support.h"
#include "driver/inventory_exchange.h"

using namespace vq::drv;
using namespace vq::proto::status;
namespace proto = vq::proto;
using proto::Cmd;

namespace {

// A Gen2 command aimed at one tag: its target, the access (or kill) password, and the rest of
// the request built by the caller once the target is known.
template <class Build>
std::int32_t targeted(ReaderPort& port, std::uint8_t* comAdr, Cmd cmd, const TargetArgs& args,
                      const std::uint8_t* password, std::int32_t* errorCode, Build build) {
    if (auto why = missing({{"password", password}, {"error code", errorCode}})) {
        return refuse(*why);
    }
    proto::G2Target target;
    if (auto why = makeTarget(args, target)) {
        return refuse(*why);
    }
    std::vector<std::uint8_t> request;
    if (auto why = build(std::move(target), proto::passwordFromBytes(password), request)) {
        return refuse(*why);
    }
    return tagResult(command(port, comAdr, cmd, request, 0), errorCode);
}

// WriteCard_G2 and WriteBlock_G2: the words go out in as few requests as fit a frame, in
// order; the first failure ends the call with the reader's answer to that request.
std::int32_t writeWords(ReaderPort& port, std::uint8_t* comAdr, Cmd cmd, std::uint8_t mem,
                        std::uint8_t wordPtr, std::uint8_t writeDataLen,
                        const std::uint8_t* writeData, const std::uint8_t* password,
                        const TargetArgs& args, std::int32_t reserved, std::int32_t* errorCode) {
    if (auto why = missing(
            {{"write data", writeData}, {"password", password}, {"error code", errorCode}})) {
        return refuse(*why);
    }
    // Kept free for a later meaning: a caller that passes something else expects one.
    if (reserved != 0) {
        return refuse("the reserved argument is " + std::to_string(reserved) + ", not 0");
    }
    if (writeDataLen < 2 || writeDataLen > proto::kMaxWriteBytes || writeDataLen % 2 != 0) {
        return refuse("write of " + std::to_string(writeDataLen) +
                      " bytes is not an even count from 2 to " +
                      std::to_string(proto::kMaxWriteBytes));
    }
    proto::G2WriteRequest req;
    if (auto why = makeTarget(args, req.target)) {
        return refuse(*why);
    }
    const std::size_t chunk = proto::maxWriteBytesPerRequest(req.target.epc.size());
    if ((writeDataLen - 1) / chunk * chunk / 2 + wordPtr > 0xFF) {
        return refuse("words past word 255 cannot be addressed");
    }
    req.bank = mem;
    req.password = proto::passwordFromBytes(password);
    std::vector<std::vector<std::uint8_t>> requests;
    for (std::size_t at = 0; at < writeDataLen; at += chunk) {
        const std::size_t n = std::min<std::size_t>(chunk, writeDataLen - at);
        req.wordPtr = static_cast<std::uint8_t>(wordPtr + at / 2);
        req.data.assign(writeData + at, writeData + at + n);
        if (auto why = req.problem()) {
            return refuse(*why);
        }
        requests.push_back(req.encode());
    }
    for (const auto& request : requests) {
        const std::int32_t r = tagResult(command(port, comAdr, cmd, request, 0), errorCode);
        if (r != Ok) {
            return r;
        }
    }
    return Ok;
}

// SetMultiReadProtect_G2 and RemoveReadProtect_G2: the password alone.
std::int32_t passwordOnly(ReaderPort& port, std::uint8_t* comAdr, Cmd cmd,
                          const std::uint8_t* password, std::int32_t* errorCode) {
    if (auto why = missing({{"password", password}, {"error code", errorCode}})) {
        return refuse(*why);
    }
    const auto request = proto::G2PasswordRequest{proto::passwordFromBytes(password)}.encode();
    return tagResult(command(port, comAdr, cmd, request, 0), errorCode);
}

} // namespace

extern "C" {

int32_t Inventory_G2(uint8_t* comAdr, uint8_t* epcList, int32_t* totalLen, int32_t* cardNum,
                     int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"reader address", comAdr},
                                {"EPC list", epcList},
                                {"total length", totalLen},
                                {"tag count", cardNum}})) {
            return refuse(*why);
        }
        *totalLen = 0;
        *cardNum = 0;
        return collectInventory(port, comAdr, Cmd::G2Inventory, {},
                                std::span(epcList, proto::kInventoryListSize), 0,
                                proto::endsInventoryWithRecords, MoreData, totalLen, cardNum);
    });
}

int32_t ReadCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr, uint8_t num,
                    uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                    uint8_t* data, uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing(
                {{"data buffer", data}, {"password", password}, {"error code", errorCode}})) {
            return refuse(*why);
        }
        proto::G2WordsRequest req{mem, wordPtr, num, proto::passwordFromBytes(password), {}};
        if (auto why = makeTarget({epc, epcLength, maskAdr, maskLen, maskFlag}, req.target)) {
            return refuse(*why);
        }
        if (auto why = req.problem(proto::kMaxReadWords)) {
            return refuse(*why);
        }
        const std::size_t bytes = 2 * std::size_t{num};
        const Answer a = command(port, comAdr, Cmd::G2Read, req.encode(), bytes);
        if (a.result == Ok) {
            std::copy_n(a.frame.data.begin(), bytes, data);
        }
        return tagResult(a, errorCode);
    });
}

int32_t WriteCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                     uint8_t writeDataLen, uint8_t* writeData, uint8_t* password, uint8_t maskAdr,
                     uint8_t maskLen, uint8_t maskFlag, int32_t reserved, uint8_t epcLength,
                     int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return writeWords(port, comAdr, Cmd::G2Write, mem, wordPtr, writeDataLen, writeData,
                          password, {epc, epcLength, maskAdr, maskLen, maskFlag}, reserved,
                          errorCode);
    });
}

int32_t WriteBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                      uint8_t writeDataLen, uint8_t* writeData, uint8_t* password, uint8_t maskAdr,
                      uint8_t maskLen, uint8_t maskFlag, int32_t reserved, uint8_t epcLength,
                      int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return writeWords(port, comAdr, Cmd::G2WriteBlock, mem, wordPtr, writeDataLen, writeData,
                          password, {epc, epcLength, maskAdr, maskLen, maskFlag}, reserved,
                          errorCode);
    });
}

int32_t EraseCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr, uint8_t num,
                     uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                     uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return targeted(
            port, comAdr, Cmd::G2Erase, {epc, epcLength, maskAdr, maskLen, maskFlag}, password,
            errorCode,
            [&](proto::G2Target target, std::uint32_t pwd, std::vector<std::uint8_t>& out) {
                const proto::G2WordsRequest req{mem, wordPtr, num, pwd, std::move(target)};
                out = req.encode();
                return req.problem(proto::kMaxEraseWords);
            });
    });
}

int32_t SetCardProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t area, uint8_t level,
                          uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                          uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return targeted(
            port, comAdr, Cmd::G2Lock, {epc, epcLength, maskAdr, maskLen, maskFlag}, password,
            errorCode,
            [&](proto::G2Target target, std::uint32_t pwd, std::vector<std::uint8_t>& out) {
                const proto::G2LockRequest req{area, level, pwd, std::move(target)};
                out = req.encode();
                return req.problem();
            });
    });
}

int32_t DestroyCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* killPwd, uint8_t maskAdr,
                       uint8_t maskLen, uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                       int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return targeted(
            port, comAdr, Cmd::G2Kill, {epc, epcLength, maskAdr, maskLen, maskFlag}, killPwd,
            errorCode,
            [&](proto::G2Target target, std::uint32_t pwd, std::vector<std::uint8_t>& out) {
                const proto::G2PasswordTargetRequest req{pwd, std::move(target)};
                out = req.encode();
                return req.problem();
            });
    });
}

int32_t WriteEPC_G2(uint8_t* comAdr, uint8_t* password, uint8_t* writeEpc, uint8_t writeEpcLen,
                    int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing(
                {{"password", password}, {"new EPC", writeEpc}, {"error code", errorCode}})) {
            return refuse(*why);
        }
        if (writeEpcLen > proto::kMaxEpcBytes) {
            return refuse("EPC of " + std::to_string(writeEpcLen) + " bytes exceeds " +
                          std::to_string(proto::kMaxEpcBytes));
        }
        const proto::G2WriteEpcRequest req{proto::passwordFromBytes(password),
                                           {writeEpc, writeEpc + writeEpcLen}};
        if (auto why = req.problem()) {
            return refuse(*why);
        }
        return tagResult(command(port, comAdr, Cmd::G2WriteEpc, req.encode(), 0), errorCode);
    });
}

int32_t SetReadProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                          uint8_t maskLen, uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                          int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return targeted(
            port, comAdr, Cmd::G2ReadProtect, {epc, epcLength, maskAdr, maskLen, maskFlag},
            password, errorCode,
            [&](proto::G2Target target, std::uint32_t pwd, std::vector<std::uint8_t>& out) {
                const proto::G2PasswordTargetRequest req{pwd, std::move(target)};
                out = req.encode();
                return req.problem();
            });
    });
}

int32_t SetMultiReadProtect_G2(uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                               int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return passwordOnly(port, comAdr, Cmd::G2ReadProtectAny, password, errorCode);
    });
}

int32_t RemoveReadProtect_G2(uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                             int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return passwordOnly(port, comAdr, Cmd::G2ReadUnprotect, password, errorCode);
    });
}

int32_t CheckReadProtected_G2(uint8_t* comAdr, uint8_t* readPro, int32_t* errorCode,
                              int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"state", readPro}, {"error code", errorCode}})) {
            return refuse(*why);
        }
        const Answer a = command(port, comAdr, Cmd::G2CheckReadProtect, {}, 1);
        if (a.result == Ok) {
            *readPro = a.frame.data[0];
        }
        return tagResult(a, errorCode);
    });
}

int32_t SetEASAlarm_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                       uint8_t maskLen, uint8_t maskFlag, uint8_t eas, uint8_t epcLength,
                       int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return targeted(
            port, comAdr, Cmd::G2SetEas, {epc, epcLength, maskAdr, maskLen, maskFlag}, password,
            errorCode,
            [&](proto::G2Target target, std::uint32_t pwd, std::vector<std::uint8_t>& out) {
                const proto::G2EasRequest req{eas, pwd, std::move(target)};
                out = req.encode();
                return req.problem();
            });
    });
}

int32_t CheckEASAlarm_G2(uint8_t* comAdr, int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = missing({{"error code", errorCode}})) {
            return refuse(*why);
        }
        return tagResult(command(port, comAdr, Cmd::G2CheckEas, {}, 0), errorCode);
    });
}

int32_t LockUserBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                         uint8_t maskLen, uint8_t maskFlag, uint8_t blockWordAdr, uint8_t epcLength,
                         int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) {
        return targeted(
            port, comAdr, Cmd::G2LockUserBlock, {epc, epcLength, maskAdr, maskLen, maskFlag},
            password, errorCode,
            [&](proto::G2Target target, std::uint32_t pwd, std::vector<std::uint8_t>& out) {
                const proto::G2BlockLockRequest req{blockWordAdr, pwd, std::move(target)};
                out = req.encode();
                return req.problem();
            });
    });
}

} // extern "C"
