// Reader information and parameter writes.
#include "driver/UHFReader_DLL_Head.h"
#include "driver/api_support.h"
#include "protocol/reader_params.h"

using namespace vq::drv;
using namespace vq::proto::status;
namespace proto = vq::proto;
using proto::Cmd;

namespace {

// A parameter write: one byte or two of DATA, an empty answer.
std::int32_t writeParameter(ReaderPort& port, std::uint8_t* comAdr, Cmd cmd,
                            std::initializer_list<std::uint8_t> data) {
    const std::int32_t r =
        command(port, comAdr, cmd, std::span(data.begin(), data.size()), 0).result;
    if (r == SaveFailed) {
        setLastError("the reader took the value but could not store it: it holds until power-off");
    }
    return r;
}

} // namespace

extern "C" {

int32_t GetReaderInformation(uint8_t* comAdr, uint8_t* versionInfo, uint8_t* readerType,
                             uint8_t* trType, uint8_t* dmaxfre, uint8_t* dminfre, uint8_t* powerdBm,
                             uint8_t* scanTime, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!versionInfo || !readerType || !trType || !dmaxfre || !dminfre || !powerdBm ||
            !scanTime) {
            return refuse("an out-argument is missing");
        }
        const Answer a = command(port, comAdr, Cmd::GetInfo, {}, proto::ReaderInfo::kSize);
        if (a.result != Ok) {
            return a.result;
        }
        const proto::ReaderInfo info = *proto::ReaderInfo::decode(a.frame.data);
        versionInfo[0] = info.versionMajor;
        versionInfo[1] = info.versionMinor;
        *readerType = info.type;
        *trType = info.protocols;
        *dmaxfre = info.frequency.high;
        *dminfre = info.frequency.low;
        *powerdBm = info.power;
        *scanTime = info.scanTime;
        port.setScanTime(info.scanTime);
        return Ok;
    });
}

int32_t WriteComAdr(uint8_t* comAdr, uint8_t* newAdr, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!newAdr) {
            return refuse("no new address given");
        }
        if (auto why = proto::addressProblem(*newAdr)) {
            return refuse(*why);
        }
        // The answer already comes from the new address, which thus reaches *comAdr.
        const std::int32_t r = writeParameter(port, comAdr, Cmd::SetAddress, {*newAdr});
        if (vq::proto::parameterInForce(r)) {
            port.followAddress(*newAdr);
        }
        return r;
    });
}

int32_t SetPowerDbm(uint8_t* comAdr, uint8_t powerDbm, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (auto why = proto::powerProblem(powerDbm)) {
            return refuse(*why);
        }
        return writeParameter(port, comAdr, Cmd::SetPower, {powerDbm});
    });
}

int32_t Writedfre(uint8_t* comAdr, uint8_t* dmaxfre, uint8_t* dminfre, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!dmaxfre || !dminfre) {
            return refuse("no frequency bytes given");
        }
        if (auto why = proto::frequencyProblem(proto::decodeFrequency({*dmaxfre, *dminfre}))) {
            return refuse(*why);
        }
        return writeParameter(port, comAdr, Cmd::SetFrequency, {*dmaxfre, *dminfre});
    });
}

int32_t Writebaud(uint8_t* comAdr, uint8_t* baud, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!baud) {
            return refuse("no baud code given");
        }
        if (auto why = vq::proto::baudProblem(*baud)) {
            return refuse(*why);
        }
        const std::int32_t r = writeParameter(port, comAdr, Cmd::SetBaud, {*baud});
        if (!vq::proto::parameterInForce(r)) {
            return r;
        }
        // The reader answered at the old rate and now listens at the new one.
        if (IoResult s = port.switchBaud(*baud); !s) {
            setLastError("the reader took the new rate but the port could not follow: " + s.detail);
            return CommError;
        }
        return r;
    });
}

int32_t WriteScanTime(uint8_t* comAdr, uint8_t* scanTime, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!scanTime) {
            return refuse("no scan time given");
        }
        if (auto why = proto::scanTimeProblem(*scanTime)) {
            return refuse(*why);
        }
        const std::int32_t r = writeParameter(port, comAdr, Cmd::SetScanTime, {*scanTime});
        if (vq::proto::parameterInForce(r)) {
            port.setScanTime(*scanTime);
        }
        return r;
    });
}

} // extern "C"
