#include "protocol/messages.h"

#include "protocol/byte_cursor.h"
#include "protocol/frame.h"
#include "protocol/hex.h"

#include <algorithm>

namespace vq::proto {

namespace {

std::string outside(const char* what, unsigned value, unsigned low, unsigned high) {
    return std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) +
           ".." + std::to_string(high);
}

Iso6bId readId(ByteReader& in) {
    Iso6bId id{};
    const auto bytes = in.bytes(kIso6bIdBytes);
    std::copy(bytes.begin(), bytes.end(), id.begin());
    return id;
}

template <class T> std::optional<T> whole(const ByteReader& in, T value) {
    if (!in.complete()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> iso6bStartProblem(std::uint8_t start) {
    if (start >= kIso6bMaxMemory) {
        return outside("start address", start, 0, kIso6bMaxMemory - 1);
    }
    return std::nullopt;
}

} // namespace

std::uint32_t passwordFromBytes(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// --- Gen2 target ---

void G2Target::encode(ByteWriter& out) const {
    out.u8(static_cast<std::uint8_t>(epc.size())).bytes(epc).u8(maskFlag).u8(maskAdr).u8(maskLen);
}

G2Target G2Target::decode(ByteReader& in) {
    G2Target t;
    const std::size_t length = in.u8();
    t.epc = in.bytes(length);
    t.maskFlag = in.u8();
    t.maskAdr = in.u8();
    t.maskLen = in.u8();
    return t;
}

std::optional<std::string> G2Target::problem() const {
    if (epc.size() > kMaxEpcBytes) {
        return "EPC length " + std::to_string(epc.size()) + " bytes exceeds " +
               std::to_string(kMaxEpcBytes);
    }
    if (maskFlag > 1) {
        return "mask flag " + std::to_string(maskFlag) + " is neither 0 nor 1";
    }
    if (maskFlag == 1 && std::size_t{maskAdr} + maskLen > epc.size()) {
        return "mask bytes " + std::to_string(maskAdr) + ".." +
               std::to_string(int{maskAdr} + maskLen - 1) + " lie outside the " +
               std::to_string(epc.size()) + "-byte EPC";
    }
    return std::nullopt;
}

bool G2Target::selects(std::span<const std::uint8_t> tagEpc) const {
    if (maskFlag == 0) {
        return epc.empty() || std::ranges::equal(tagEpc, epc);
    }
    const std::size_t end = std::size_t{maskAdr} + maskLen;
    return end <= epc.size() && tagEpc.size() >= end &&
           std::equal(epc.begin() + maskAdr, epc.begin() + static_cast<std::ptrdiff_t>(end),
                      tagEpc.begin() + maskAdr);
}

// --- Gen2 requests ---

std::vector<std::uint8_t> G2WordsRequest::encode() const {
    ByteWriter out;
    out.u8(bank).u8(wordPtr).u8(words).u32(password);
    target.encode(out);
    return out.take();
}

std::optional<G2WordsRequest> G2WordsRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2WordsRequest r;
    r.bank = in.u8();
    r.wordPtr = in.u8();
    r.words = in.u8();
    r.password = in.u32();
    r.target = G2Target::decode(in);
    return whole(in, std::move(r));
}

std::optional<std::string> G2WordsRequest::problem(std::size_t maxWords) const {
    if (words == 0 || words > maxWords) {
        return outside("word count", words, 1, static_cast<unsigned>(maxWords));
    }
    if (bank > kMaxGen2Bank) {
        return outside("memory bank", bank, 0, kMaxGen2Bank);
    }
    return target.problem();
}

std::vector<std::uint8_t> G2WriteRequest::encode() const {
    ByteWriter out;
    out.u8(bank).u8(wordPtr).u8(static_cast<std::uint8_t>(data.size() / 2)).u32(password);
    target.encode(out);
    out.bytes(data);
    return out.take();
}

std::optional<G2WriteRequest> G2WriteRequest::decode(std::span<const std::uint8_t> payload) {
    ByteReader in(payload);
    G2WriteRequest r;
    r.bank = in.u8();
    r.wordPtr = in.u8();
    const std::size_t words = in.u8();
    r.password = in.u32();
    r.target = G2Target::decode(in);
    r.data = in.bytes(2 * words);
    return whole(in, std::move(r));
}

std::size_t maxWriteBytesPerRequest(std::size_t epcLength) {
    // bank, pointer, count, password(4), EPC length, EPC, mask flag, address, length
    const std::size_t fixed = 3 + 4 + 1 + epcLength + 3;
    return fixed >= kMaxRequestData ? 0 : (kMaxRequestData - fixed) & ~std::size_t{1};
}

std::optional<std::string> G2WriteRequest::problem() const {
    if (data.empty() || data.size() % 2 != 0) {
        return "data of " + std::to_string(data.size()) + " bytes is not a whole number of words";
    }
    if (bank > kMaxGen2Bank) {
        return outside("memory bank", bank, 0, kMaxGen2Bank);
    }
    if (auto why = target.problem()) {
        return why;
    }
    if (data.size() > maxWriteBytesPerRequest(target.epc.size())) {
        return "data of " + std::to_string(data.size()) + " bytes does not fit one request";
    }
    return std::nullopt;
}

std::vector<std::uint8_t> G2LockRequest::encode() const {
    ByteWriter out;
    out.u8(area).u8(level).u32(password);
    target.encode(out);
    return out.take();
}

std::optional<G2LockRequest> G2LockRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2LockRequest r;
    r.area = in.u8();
    r.level = in.u8();
    r.password = in.u32();
    r.target = G2Target::decode(in);
    return whole(in, std::move(r));
}

std::optional<std::string> G2LockRequest::problem() const {
    if (area > kMaxLockArea) {
        return outside("lock area", area, 0, kMaxLockArea);
    }
    if (level > kMaxLockLevel) {
        return outside("lock level", level, 0, kMaxLockLevel);
    }
    return target.problem();
}

std::vector<std::uint8_t> G2PasswordTargetRequest::encode() const {
    ByteWriter out;
    out.u32(password);
    target.encode(out);
    return out.take();
}

std::optional<G2PasswordTargetRequest>
G2PasswordTargetRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2PasswordTargetRequest r;
    r.password = in.u32();
    r.target = G2Target::decode(in);
    return whole(in, std::move(r));
}

std::vector<std::uint8_t> G2PasswordRequest::encode() const {
    return ByteWriter().u32(password).take();
}

std::optional<G2PasswordRequest> G2PasswordRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2PasswordRequest r;
    r.password = in.u32();
    return whole(in, r);
}

std::vector<std::uint8_t> G2WriteEpcRequest::encode() const {
    return ByteWriter().u32(password).u8(static_cast<std::uint8_t>(epc.size())).bytes(epc).take();
}

std::optional<G2WriteEpcRequest> G2WriteEpcRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2WriteEpcRequest r;
    r.password = in.u32();
    const std::size_t length = in.u8();
    r.epc = in.bytes(length);
    return whole(in, std::move(r));
}

std::optional<std::string> G2WriteEpcRequest::problem() const {
    if (epc.empty() || epc.size() % 2 != 0 || epc.size() > kMaxEpcBytes) {
        return "EPC of " + std::to_string(epc.size()) + " bytes is not an even count from 2 to " +
               std::to_string(kMaxEpcBytes);
    }
    return std::nullopt;
}

std::vector<std::uint8_t> G2EasRequest::encode() const {
    ByteWriter out;
    out.u8(eas).u32(password);
    target.encode(out);
    return out.take();
}

std::optional<G2EasRequest> G2EasRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2EasRequest r;
    r.eas = in.u8();
    r.password = in.u32();
    r.target = G2Target::decode(in);
    return whole(in, std::move(r));
}

std::optional<std::string> G2EasRequest::problem() const {
    if (eas > 1) {
        return outside("EAS flag", eas, 0, 1);
    }
    return target.problem();
}

std::vector<std::uint8_t> G2BlockLockRequest::encode() const {
    ByteWriter out;
    out.u8(blockWordAdr).u32(password);
    target.encode(out);
    return out.take();
}

std::optional<G2BlockLockRequest> G2BlockLockRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    G2BlockLockRequest r;
    r.blockWordAdr = in.u8();
    r.password = in.u32();
    r.target = G2Target::decode(in);
    return whole(in, std::move(r));
}

std::optional<std::string> G2BlockLockRequest::problem() const {
    if (blockWordAdr % 2 != 0) {
        return "block word address " + std::to_string(blockWordAdr) + " is odd";
    }
    return target.problem();
}

// --- 18000-6B requests ---

std::vector<std::uint8_t> B6ConditionRequest::encode() const {
    return ByteWriter().u8(condition).u8(startAddress).u8(mask).bytes(content).take();
}

std::optional<B6ConditionRequest> B6ConditionRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    B6ConditionRequest r;
    r.condition = in.u8();
    r.startAddress = in.u8();
    r.mask = in.u8();
    const auto bytes = in.bytes(kIso6bConditionBytes);
    std::copy(bytes.begin(), bytes.end(), r.content.begin());
    return whole(in, r);
}

std::optional<std::string> B6ConditionRequest::problem() const {
    if (condition > kMaxIso6bCondition) {
        return outside("condition", condition, 0, kMaxIso6bCondition);
    }
    return iso6bStartProblem(startAddress);
}

bool B6ConditionRequest::matches(std::span<const std::uint8_t> memory) const {
    std::uint64_t tagValue = 0;
    std::uint64_t wanted = 0;
    bool equal = true;
    for (std::size_t i = 0; i < kIso6bConditionBytes; ++i) {
        if ((mask & (0x80u >> i)) == 0) {
            continue;
        }
        const std::size_t address = std::size_t{startAddress} + i;
        if (address >= memory.size()) {
            return false;
        }
        equal = equal && memory[address] == content[i];
        tagValue = tagValue << 8 | memory[address];
        wanted = wanted << 8 | content[i];
    }
    switch (static_cast<Iso6bCondition>(condition)) {
    case Iso6bCondition::Equal:
        return equal;
    case Iso6bCondition::Unequal:
        return !equal;
    case Iso6bCondition::Greater:
        return tagValue > wanted;
    case Iso6bCondition::Less:
        return tagValue < wanted;
    }
    return false;
}

std::vector<std::uint8_t> B6ReadRequest::encode() const {
    return ByteWriter().bytes(id).u8(startAddress).u8(count).take();
}

std::optional<B6ReadRequest> B6ReadRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    B6ReadRequest r;
    r.id = readId(in);
    r.startAddress = in.u8();
    r.count = in.u8();
    return whole(in, r);
}

std::optional<std::string> B6ReadRequest::problem() const {
    if (count > kIso6bMaxReadBytes) {
        return outside("byte count", count, 0, kIso6bMaxReadBytes);
    }
    return iso6bStartProblem(startAddress);
}

std::vector<std::uint8_t> B6WriteRequest::encode() const {
    return ByteWriter().bytes(id).u8(startAddress).bytes(data).take();
}

std::optional<B6WriteRequest> B6WriteRequest::decode(std::span<const std::uint8_t> payload) {
    ByteReader in(payload);
    B6WriteRequest r;
    r.id = readId(in);
    r.startAddress = in.u8();
    r.data = in.bytes(in.remaining());
    return whole(in, std::move(r));
}

std::optional<std::string> B6WriteRequest::problem() const {
    if (data.empty() || data.size() > kIso6bMaxWriteBytes) {
        return outside("byte count", static_cast<unsigned>(data.size()), 1, kIso6bMaxWriteBytes);
    }
    return iso6bStartProblem(startAddress);
}

std::vector<std::uint8_t> B6ByteRequest::encode() const {
    return ByteWriter().bytes(id).u8(address).take();
}

std::optional<B6ByteRequest> B6ByteRequest::decode(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    B6ByteRequest r;
    r.id = readId(in);
    r.address = in.u8();
    return whole(in, r);
}

std::optional<std::string> iso6bAddressProblem(std::int32_t address) {
    if (address < 0 || address >= static_cast<std::int32_t>(kIso6bMaxMemory)) {
        return "byte address " + std::to_string(address) + " outside 0.." +
               std::to_string(kIso6bMaxMemory - 1);
    }
    return std::nullopt;
}

// --- Replies ---

std::size_t replyDataLength(Cmd cmd, std::uint8_t status, std::size_t okLength) {
    if (status == status::Ok) {
        return okLength;
    }
    if (status == status::TagError) {
        return 1;
    }
    if (cmd == Cmd::B6Write && status == status::LockedBytes) {
        return 1;
    }
    return 0;
}

bool endsInventoryWithRecords(std::uint8_t s) {
    return s == status::InventoryDone || s == status::ScanTimeOverflow || s == status::ReaderFull ||
           s == status::NoTag;
}

bool endsIso6bInventoryWithRecords(std::uint8_t s) {
    return s == status::B6InventoryDone || s == status::B6ScanTimeOverflow ||
           s == status::B6ReaderFull || s == status::NoTag;
}

bool inventoryResultCarriesRecords(std::int32_t result) {
    return result >= 0 && result <= 0xFF &&
           (endsInventoryWithRecords(static_cast<std::uint8_t>(result)) ||
            result == status::MoreData);
}

bool iso6bInventoryResultCarriesIds(std::int32_t result) {
    return result >= 0 && result <= 0xFF &&
           (endsIso6bInventoryWithRecords(static_cast<std::uint8_t>(result)) ||
            result == status::B6MoreData);
}

std::vector<std::span<const std::uint8_t>> inventoryListEpcs(std::int32_t result,
                                                             std::span<const std::uint8_t> list,
                                                             std::int32_t totalLength,
                                                             std::int32_t tagCount) {
    std::vector<std::span<const std::uint8_t>> epcs;
    if (!inventoryResultCarriesRecords(result) || tagCount <= 0 || totalLength <= 0) {
        return epcs;
    }
    // The driver's length is trusted only as far as the memory actually handed over.
    const std::size_t end =
        std::min({static_cast<std::size_t>(totalLength), list.size(), kInventoryListSize});
    std::size_t pos = 0;
    for (std::int32_t i = 0; i < tagCount && pos < end; ++i) {
        const std::size_t epcLength = list[pos];
        if (end - pos < epcLength + 1) {
            break; // this record and all behind it lie past the end
        }
        epcs.push_back(list.subspan(pos + 1, epcLength));
        pos += epcLength + 1;
    }
    return epcs;
}

std::vector<InventoryRecord> inventoryRecords(std::int32_t result,
                                              std::span<const std::uint8_t> list,
                                              std::int32_t totalLength, std::int32_t tagCount) {
    const auto epcs = inventoryListEpcs(result, list, totalLength, tagCount);
    std::vector<InventoryRecord> records;
    records.reserve(epcs.size());
    for (const auto epc : epcs) {
        records.push_back({toHex(epc), hexDigits(static_cast<std::uint8_t>(epc.size()))});
    }
    return records;
}

std::uint8_t iso6bConditionMask(std::size_t wholeBytes) {
    if (wholeBytes > kIso6bConditionBytes) {
        return 0x00;
    }
    // k leading one bits of a byte: 0xFF00 shifted right k places, low byte.
    return static_cast<std::uint8_t>((0xFF00u >> wholeBytes) & 0xFFu);
}

std::vector<std::uint8_t> epcRecord(std::span<const std::uint8_t> epc) {
    return ByteWriter().u8(static_cast<std::uint8_t>(epc.size())).bytes(epc).take();
}

std::vector<std::vector<std::uint8_t>>
packInventoryRecords(const std::vector<std::vector<std::uint8_t>>& records) {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::uint8_t> payload{0, 0};
    for (const auto& record : records) {
        if (payload.size() + record.size() > kMaxReplyData || payload[1] == 0xFF) {
            const auto next = static_cast<std::uint8_t>(payload[0] + 1);
            payloads.push_back(std::move(payload));
            payload = {next, 0};
        }
        ++payload[1];
        payload.insert(payload.end(), record.begin(), record.end());
    }
    payloads.push_back(std::move(payload));
    return payloads;
}

std::optional<InventoryPayload> splitInventoryRecords(std::span<const std::uint8_t> payload,
                                                      std::size_t recordSize) {
    if (payload.size() < 2) {
        return std::nullopt;
    }
    InventoryPayload out;
    out.frameIndex = payload[0];
    const std::size_t count = payload[1];
    std::size_t pos = 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= payload.size()) {
            return std::nullopt;
        }
        const std::size_t size = recordSize != 0 ? recordSize : 1 + std::size_t{payload[pos]};
        if (payload.size() - pos < size) {
            return std::nullopt;
        }
        out.records.push_back(payload.subspan(pos, size));
        pos += size;
    }
    if (pos != payload.size()) {
        return std::nullopt;
    }
    return out;
}

} // namespace vq::proto
