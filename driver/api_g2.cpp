// EPC Gen2 inventory and memory read.
#include "driver/UHFReader_DLL_Head.h"
#include "driver/api_support.h"
#include "driver/g2_request.h"
#include "driver/inventory_assembler.h"
#include "driver/link_timing.h"

using namespace vq::drv;
using namespace vq::proto::status;
using vq::proto::Cmd;

namespace {

bool carriesRecords(std::uint8_t status) {
    return (status >= InventoryDone && status <= ReaderFull) || status == NoTag;
}

} // namespace

extern "C" {

int32_t Inventory_G2(uint8_t* comAdr, uint8_t* epcList, int32_t* totalLen, int32_t* cardNum,
                     int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!comAdr || !epcList || !totalLen || !cardNum) {
            return refuse("an argument is missing");
        }
        *totalLen = 0;
        *cardNum = 0;
        InventoryAssembler assembler(std::span(epcList, kEpcListSize));
        RequestSpec req;
        req.address = *comAdr;
        req.cmd = Cmd::G2Inventory;
        req.shape = ReplyShape::MultiFrame;
        req.largestReplyData = vq::proto::kMaxReplyData;
        req.firstFrameExtra = scanTimeOf(port.scanTime());
        Exchange x = port.exchange(req, [&](const vq::proto::Frame& f) {
            if (carriesRecords(f.status)) {
                // "No tag" may come with an empty record list or with none at all.
                return (f.status == NoTag && f.data.empty()) || assembler.addFrame(f.data);
            }
            return f.data.empty();
        });
        if (x.result != Ok) {
            setLastError(std::move(x.detail));
            return x.result;
        }
        *comAdr = x.last.address;
        *totalLen = static_cast<int32_t>(assembler.totalLength());
        *cardNum = static_cast<int32_t>(assembler.records());
        if (assembler.overflowed()) {
            setLastError("more tags answered than fit the 5001-byte list; kept the first " +
                         std::to_string(assembler.records()));
            return MoreData;
        }
        return x.last.status;
    });
}

int32_t ReadCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr, uint8_t num,
                    uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                    uint8_t* data, uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    return onPort(frmHandle, [&](ReaderPort& port) -> std::int32_t {
        if (!data) {
            return refuse("no data buffer given");
        }
        const BuiltRequest req =
            buildG2Read(mem, wordPtr, num, password, {epc, epcLength, maskAdr, maskLen, maskFlag});
        if (!req.refusal.empty()) {
            return refuse(req.refusal);
        }
        const std::size_t bytes = 2 * std::size_t{num};
        const Answer a = command(port, comAdr, Cmd::G2Read, req.data, bytes);
        if (a.result == Ok) {
            std::copy_n(a.frame.data.begin(), bytes, data);
        } else if (a.result == TagError && errorCode) {
            *errorCode = a.frame.data[0];
        }
        return a.result;
    });
}

} // extern "C"
