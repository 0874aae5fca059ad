// The driver's assembly of a multi-frame inventory answer: frames built from the input (status,
// records), then spoiled, dropped or swapped as the input says, and pushed in pieces of the
// sizes the input gives through the reply parser into the frame checks and the assembler.
// Checks: the caller's list is never written past its end; a partial record never lands in it;
// an answer whose frames all pass and end is never a shorter or altered list: it holds exactly
// the records of the frames sent up to that end, in order; an undamaged answer read whole ends
// well.
#include "driver/inventory_exchange.h"
#include "protocol/frame.h"
#include "protocol/messages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

using namespace vq;
using Bytes = std::vector<std::uint8_t>;

namespace {

void require(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_answer_assembly: check on line %d failed\n", line);
        std::abort();
    }
}
#define REQUIRE(condition) require(condition, __LINE__)

// Reads the input front to back; past its end every value is 0.
struct Input {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    std::uint8_t next() { return pos < bytes.size() ? bytes[pos++] : 0; }
    bool done() const { return pos >= bytes.size(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{{data, size}};
    const bool iso6b = in.next() & 1;
    const std::size_t recordSize = iso6b ? proto::kIso6bIdBytes : 0;
    const auto ends =
        iso6b ? proto::endsIso6bInventoryWithRecords : proto::endsInventoryWithRecords;
    const std::uint8_t finalStatus =
        iso6b ? proto::status::B6InventoryDone : proto::status::InventoryDone;

    // Up to 8 frames of up to 40 records each; EPC lengths from the input.
    const std::size_t frameCount = 1 + in.next() % 8;
    std::vector<std::vector<Bytes>> records(frameCount);
    std::vector<Bytes> wire;
    for (std::size_t f = 0; f < frameCount; ++f) {
        const std::size_t n = in.next() % 41;
        Bytes payload{static_cast<std::uint8_t>(f), 0};
        for (std::size_t r = 0; r < n; ++r) {
            Bytes record = iso6b ? Bytes(proto::kIso6bIdBytes, in.next())
                                 : proto::epcRecord(Bytes(in.next() % 63, in.next()));
            if (payload.size() + record.size() > proto::kMaxReplyData) {
                break;
            }
            ++payload[1];
            payload.insert(payload.end(), record.begin(), record.end());
            records[f].push_back(std::move(record));
        }
        const bool last = f + 1 == frameCount;
        wire.push_back(
            *proto::encodeReply(0, 1, 0x20, last ? finalStatus : proto::status::MoreData, payload));
    }
    // Damage: 0 none, 1 flip one byte, 2 drop a frame, 3 swap two frames.
    const std::uint8_t damage = in.next() % 4;
    const std::size_t at = in.next() % frameCount;
    if (damage == 1) {
        wire[at][in.next() % wire[at].size()] ^= static_cast<std::uint8_t>(1 + in.next() % 255);
    } else if (damage == 2 && frameCount > 1) {
        wire.erase(wire.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (damage == 3) {
        std::swap(wire[at], wire[in.next() % frameCount]);
    }
    Bytes stream;
    for (const Bytes& frame : wire) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }

    Bytes list(proto::kInventoryListSize + 16, 0xEE);
    drv::InventoryAssembler assembler(std::span(list.data(), proto::kInventoryListSize),
                                      recordSize);
    proto::FrameParser parser(proto::Direction::Reply);
    bool failed = false;
    bool ended = false;
    std::size_t framesTaken = 0;
    for (std::size_t pos = 0; pos < stream.size() && !ended;) {
        const std::size_t piece = std::min<std::size_t>(1 + in.next() % 64, stream.size() - pos);
        parser.push(std::span(stream.data() + pos, piece));
        pos += piece;
        while (auto frame = parser.next()) {
            ++framesTaken;
            if (drv::checkInventoryFrame(*frame, assembler, ends).result != 0) {
                failed = true;
            }
            if (frame->status != proto::status::MoreData) {
                ended = true;
                break;
            }
        }
    }
    for (std::size_t i = proto::kInventoryListSize; i < list.size(); ++i) {
        REQUIRE(list[i] == 0xEE);
    }
    REQUIRE(assembler.totalLength() <= proto::kInventoryListSize);
    if (ended && !failed) {
        // Exactly the records of the frames that came, in order.
        Bytes expected;
        std::size_t count = 0;
        for (std::size_t f = 0; f < framesTaken; ++f) {
            for (const Bytes& r : records[f]) {
                expected.insert(expected.end(), r.begin(), r.end());
                ++count;
            }
        }
        if (!assembler.overflowed()) {
            REQUIRE(assembler.records() == count);
            REQUIRE(assembler.totalLength() == expected.size());
        }
        REQUIRE(std::equal(list.begin(),
                           list.begin() + static_cast<std::ptrdiff_t>(assembler.totalLength()),
                           expected.begin()));
        // Every frame sent came: a lost or spoiled one never ends an answer well.
        REQUIRE(framesTaken == frameCount);
    }
    if (damage == 0) {
        // Pushed in pieces, an undamaged answer may still fail (never pass short) when its
        // records happen to hold a complete frame, which the parser's resynchronisation prefers
        // to an incomplete one; pushed whole, it always ends well.
        Bytes whole(proto::kInventoryListSize);
        drv::InventoryAssembler all(whole, recordSize);
        proto::FrameParser one(proto::Direction::Reply);
        one.push(stream);
        std::size_t taken = 0;
        bool fine = true;
        while (auto frame = one.next()) {
            fine = fine && drv::checkInventoryFrame(*frame, all, ends).result == 0;
            ++taken;
        }
        REQUIRE(fine && taken == frameCount);
    }
    return 0;
}
