// Arbitrary bytes through a request parser into the reader model, which keeps its state from
// one request to the next. The input is pushed raw first (noise the parser must survive), then
// read as a list of requests (command, length, payload) sent as CRC-valid frames, so that every
// command's payload decoding and tag rules are reached. Checks: every request gets replies with
// its command and sequence number that encode as frames; inventory replies hold whole records
// under their frame's index; every Gen2 tag keeps an EPC that its PC describes under a
// matching StoredCRC.
#include "protocol/frame.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"
#include "sim/model/reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace vq;

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

using Bytes = std::vector<std::uint8_t>;

// Open, password-guarded, permalocked, killed and read-protected Gen2 tags; a full-size and a
// short 6B tag.
sim::Population field() {
    using sim::Gen2Tag;
    using sim::LockField;
    namespace lock = sim::lock;
    sim::Population p;
    p.gen2.emplace_back(Bytes{0xDE, 0xAD}, Bytes{}, Bytes(8, 0), 0x11111111);
    p.gen2.back().setKilled(true);
    p.gen2.emplace_back(Bytes{0x0B, 0x0B}, Bytes{}, Bytes(8, 0), 0, 0x00000001);
    p.gen2.back().setReadProtected(true);
    p.gen2.back().setEas(true);
    p.gen2.emplace_back(Bytes{0x30, 0x00}, Bytes{0xE2, 0x80}, Bytes(32, 0));
    Gen2Tag guarded(Bytes{0x30, 0x01}, Bytes{}, Bytes(16, 0), 0x00000002, 0x00000001);
    guarded.setLockBits(LockField::Kill, lock::Locked);
    guarded.setLockBits(LockField::Access, lock::Locked);
    guarded.setLockBits(LockField::User, lock::Locked);
    p.gen2.push_back(guarded);
    Gen2Tag sealed(Bytes(12, 0x35), Bytes{}, Bytes(6, 0), 0, 0x00000001);
    sealed.setLockBits(LockField::Epc, lock::PermaLocked);
    (void)sealed.permalockUserBlock(2);
    p.gen2.push_back(sealed);
    p.iso6b.emplace_back(proto::Iso6bId{0xE0, 0, 0, 0, 0, 0, 0, 1});
    p.iso6b.emplace_back(proto::Iso6bId{0xE0, 0, 0, 0, 0, 0, 0, 2},
                         Bytes{0xE0, 0, 0, 0, 0, 0, 0, 2, 9, 9});
    return p;
}

void checkTags(const sim::Population& p) {
    for (const sim::Gen2Tag& tag : p.gen2) {
        const auto& epc = tag.epc();
        require(epc.size() <= proto::kMaxEpcBytes && epc.size() == 2u * (tag.pc() >> 11));
        Bytes covered{static_cast<std::uint8_t>(tag.pc() >> 8),
                      static_cast<std::uint8_t>(tag.pc() & 0xFF)};
        covered.insert(covered.end(), epc.begin(), epc.end());
        require(sim::gen2Crc16(covered) == tag.storedCrc());
    }
}

void answer(sim::Reader& reader, const proto::Frame& request) {
    const auto replies = reader.handle(request);
    require(!replies.empty()); // every request here is for this reader or broadcast
    for (std::size_t index = 0; index < replies.size(); ++index) {
        const proto::Frame& reply = replies[index];
        require(reply.cmd == request.cmd && reply.seq == request.seq);
        require(proto::encode(reply).has_value());
        const auto cmd = static_cast<proto::Cmd>(request.cmd);
        const bool more = reply.status == proto::status::MoreData;
        if (cmd == proto::Cmd::G2Inventory &&
            (more || proto::endsInventoryWithRecords(reply.status))) {
            const auto split = proto::splitInventoryRecords(reply.data, 0);
            require(split.has_value() && split->frameIndex == static_cast<std::uint8_t>(index));
        } else if (cmd == proto::Cmd::B6InventoryCondition &&
                   (more || proto::endsIso6bInventoryWithRecords(reply.status))) {
            const auto split = proto::splitInventoryRecords(reply.data, proto::kIso6bIdBytes);
            require(split.has_value() && split->frameIndex == static_cast<std::uint8_t>(index));
        } else if (cmd == proto::Cmd::Connect && reply.status == proto::status::Ok) {
            // The mark comes back first, then the information record.
            require(reply.data.size() == proto::ConnectReply::kSize &&
                    std::equal(request.data.begin(), request.data.end(), reply.data.begin()));
        } else if (cmd != proto::Cmd::GetInfo && cmd != proto::Cmd::G2Read &&
                   cmd != proto::Cmd::B6Read && cmd != proto::Cmd::B6InventoryOne &&
                   cmd != proto::Cmd::G2CheckReadProtect && cmd != proto::Cmd::B6CheckLock) {
            // Commands that carry no DATA on success: the reply is as long as the host expects.
            require(reply.data.size() == proto::replyDataLength(cmd, reply.status, 0));
        }
    }
    checkTags(reader.population());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    sim::Reader reader({}, field());
    proto::FrameParser parser(proto::Direction::Request);
    parser.push(input);
    while (const auto request = parser.next()) {
        if (request->address == reader.params().address ||
            request->address == proto::kBroadcastAddress) {
            answer(reader, *request);
        } else {
            require(reader.handle(*request).empty());
        }
    }

    // Whatever the noise left half-read goes, so each request below arrives whole.
    parser.reset();
    std::uint8_t seq = 0;
    for (std::size_t pos = 0; pos + 2 <= size;) {
        // Command codes folded onto the reader's 0x10-0x4F, so most requests name a command.
        const auto cmd = static_cast<std::uint8_t>(0x10 + input[pos] % 0x40);
        const std::size_t length = std::min<std::size_t>(input[pos + 1], size - pos - 2);
        const auto payload = input.subspan(pos + 2, std::min(length, proto::kMaxRequestData));
        pos += 2 + length;
        const proto::Frame request{
            proto::Direction::Request,       proto::kBroadcastAddress, seq++, cmd, 0,
            {payload.begin(), payload.end()}};
        const auto wire = proto::encode(request);
        require(wire.has_value());
        parser.push(*wire);
        const auto parsed = parser.next();
        require(parsed.has_value() && *parsed == request);
        answer(reader, *parsed);
    }
    return 0;
}
