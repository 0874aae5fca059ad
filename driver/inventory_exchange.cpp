#include "driver/inventory_exchange.h"

#include "driver/inventory_assembler.h"
#include "driver/last_error.h"
#include "driver/link_timing.h"
#include "protocol/hex.h"

namespace vq::drv {

using namespace proto::status;

// What a multi-frame inventory answer's frame must look like: records under a status that
// carries them, nothing under any other.
FrameProblem checkInventoryFrame(const proto::Frame& f, InventoryAssembler& assembler,
                                 bool (*endsWithRecords)(std::uint8_t)) {
    if (f.status == MoreData || endsWithRecords(f.status)) {
        // "No tag" may also come as a single frame with no DATA at all.
        if (f.status == NoTag && f.data.empty() && assembler.nextIndex() == 0) {
            return {};
        }
        const std::uint8_t index = assembler.nextIndex();
        switch (assembler.addFrame(f.data)) {
        case InventoryAssembler::Take::Ok:
            return {};
        case InventoryAssembler::Take::OutOfOrder:
            return {CommError, "frame " + std::to_string(index) + " of the answer is missing"};
        case InventoryAssembler::Take::Malformed:
            break;
        }
        return {LengthError, "an answer frame's records do not match its count"};
    }
    if (f.status == Ok) {
        return {LengthError, "the answer ended with status 0x00, which ends no inventory"};
    }
    if (!f.data.empty()) {
        return {LengthError, "an answer with status " + proto::hexByte(f.status) + " carries data"};
    }
    return {};
}

// An inventory answer collected into the caller's list. overflowStatus is returned when more
// records came than the list holds.
std::int32_t collectInventory(ReaderPort& port, std::uint8_t* comAdr, proto::Cmd cmd,
                              std::span<const std::uint8_t> request, std::span<std::uint8_t> list,
                              std::size_t recordSize, bool (*endsWithRecords)(std::uint8_t),
                              std::uint8_t overflowStatus, std::int32_t* totalLen,
                              std::int32_t* cardNum) {
    InventoryAssembler assembler(list, recordSize);
    RequestSpec req;
    req.address = *comAdr;
    req.cmd = cmd;
    req.data = request;
    req.shape = ReplyShape::MultiFrame;
    req.largestReplyData = proto::kMaxReplyData;
    req.firstFrameExtra = scanTimeOf(port.scanTime());
    Exchange x = port.exchange(req, [&](const proto::Frame& f) {
        return checkInventoryFrame(f, assembler, endsWithRecords);
    });
    if (x.result != Ok) {
        setLastError(std::move(x.detail));
        return x.result;
    }
    *comAdr = x.last.address;
    if (totalLen) {
        *totalLen = static_cast<int32_t>(assembler.totalLength());
    }
    *cardNum = static_cast<int32_t>(assembler.records());
    if (assembler.overflowed()) {
        setLastError("more tags answered than fit the " + std::to_string(list.size()) +
                     "-byte list; kept the first " + std::to_string(assembler.records()));
        return overflowStatus;
    }
    return x.last.status;
}

} // namespace vq::drv
