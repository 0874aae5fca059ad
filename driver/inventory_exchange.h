// The exchange of a multi-frame inventory answer (Gen2 EPCs or 18000-6B IDs), collected into
// the caller's fixed list.
#pragma once

#include "driver/inventory_assembler.h"
#include "driver/reader_port.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vq::drv {

// What an inventory answer's frame must look like: with MoreData or a final status that carries
// records (endsWithRecords), the next frame index and whole records, which go to the assembler;
// under any other status no DATA. Result 0 when the frame fits.
FrameProblem checkInventoryFrame(const proto::Frame& frame, InventoryAssembler& assembler,
                                 bool (*endsWithRecords)(std::uint8_t));

// Sends the request and collects every record of the answer into list, back to back.
// recordSize: 0 for Gen2 records, proto::kIso6bIdBytes for IDs. endsWithRecords names the final
// statuses that carry records; overflowStatus is returned when more records came than the list
// holds. On an answer the reader's address goes to *comAdr, the bytes used to *totalLen (when
// given) and the record count to *cardNum. Returns the final status or the driver's code.
std::int32_t collectInventory(ReaderPort& port, std::uint8_t* comAdr, proto::Cmd cmd,
                              std::span<const std::uint8_t> request, std::span<std::uint8_t> list,
                              std::size_t recordSize, bool (*endsWithRecords)(std::uint8_t),
                              std::uint8_t overflowStatus, std::int32_t* totalLen,
                              std::int32_t* cardNum);

} // namespace vq::drv
