// ISO 18000-6B commands. Checks run in one order: payload shape (0xFD), limits (0xFF), the tag
// by its ID (0xFB), then the memory and its locks.
#include "protocol/messages.h"
#include "sim/model/commands.h"

#include <algorithm>

namespace vq::sim {

namespace {

namespace st = proto::status;
using proto::Cmd;

Answer status(std::uint8_t code) {
    return {code, {}};
}

// Gives the first tag in field order with this ID, or null when none has it. The pointer refers
// into the vector itself, so changes made through it stay with the population; it must not be kept
// once the vector grows or shrinks.
Iso6bTag* tagById(std::vector<Iso6bTag>& tags, const proto::Iso6bId& id) {
    const auto found = std::ranges::find_if(tags, [&](const Iso6bTag& t) { return t.id() == id; });
    return found == tags.end() ? nullptr : &*found;
}

// Does no selection: the first tag in field order answers, with its bare ID as data. The payload
// must be empty, and that is checked before the field is looked at.
Answer inventoryOne(std::span<const std::uint8_t> data, const std::vector<Iso6bTag>& tags) {
    if (!data.empty()) {
        return status(st::CommandLengthWrong);
    }
    if (tags.empty()) {
        return status(st::NoTag);
    }
    const auto& id = tags.front().id();
    return {st::Ok, {id.begin(), id.end()}};
}

// Tests the condition against the memory image of each tag and packs the IDs of the matching ones,
// so a large field can take several answers. A request that fails to decode gives one refusal.
std::vector<Answer> inventoryCondition(std::span<const std::uint8_t> data,
                                       const std::vector<Iso6bTag>& tags) {
    const auto d = decodeRequest<proto::B6ConditionRequest>(data);
    if (!d.request) {
        return {d.refusal};
    }
    std::vector<std::vector<std::uint8_t>> records;
    for (const Iso6bTag& tag : tags) {
        if (d.request->matches(tag.memory())) {
            records.emplace_back(tag.id().begin(), tag.id().end());
        }
    }
    if (records.empty()) {
        // With no match the data is still what the packer makes of an empty record list, rather
        // than no data.
        return {{st::NoTag, proto::packInventoryRecords({}).front()}};
    }
    std::vector<Answer> answers;
    auto payloads = proto::packInventoryRecords(records);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // Three payloads go out with the statuses MoreData, MoreData, B6InventoryDone; only the
        // final one ends the round.
        const bool last = i + 1 == payloads.size();
        answers.push_back({last ? st::B6InventoryDone : st::MoreData, std::move(payloads[i])});
    }
    return answers;
}

Answer read(std::span<const std::uint8_t> data, std::vector<Iso6bTag>& tags) {
    const auto d = decodeRequest<proto::B6ReadRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    const Iso6bTag* tag = tagById(tags, r.id);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    const auto& memory = tag->memory();
    // A range may end exactly at the end of memory: in 224 bytes, start 216 with count 8 passes
    // and start 217 does not. Without this test the iterators below would run past the image.
    if (std::size_t{r.startAddress} + r.count > memory.size()) {
        return status(st::ParameterError);
    }
    const auto first = memory.begin() + r.startAddress;
    return {st::Ok, {first, first + r.count}};
}

Answer write(std::span<const std::uint8_t> data, std::vector<Iso6bTag>& tags) {
    const auto d = decodeRequest<proto::B6WriteRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    Iso6bTag* tag = tagById(tags, r.id);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    // Must come before the write: the tag stops quietly at the end of its memory, and the short
    // count would then be reported as locked bytes.
    if (r.startAddress + r.data.size() > tag->memory().size()) {
        return status(st::ParameterError);
    }
    const std::size_t written = tag->write(r.startAddress, r.data);
    // A short count here means a locked byte stopped the write, and the bytes before it stay
    // changed. Four bytes from address 10 with byte 12 locked change 10 and 11 and answer
    // LockedBytes with 2.
    if (written < r.data.size()) {
        return {st::LockedBytes, {static_cast<std::uint8_t>(written)}};
    }
    return status(st::Ok);
}

// LockByte and CheckLock: the tag and the byte address, or the refusal.
struct ByteTarget {
    // Null means that refusal holds the answer to send; otherwise refusal is unused.
    Iso6bTag* tag = nullptr;
    std::uint8_t address = 0;
    Answer refusal;
};

ByteTarget byteTarget(std::span<const std::uint8_t> data, std::vector<Iso6bTag>& tags) {
    const auto d = decodeRequest<proto::B6ByteRequest>(data);
    if (!d.request) {
        return {nullptr, 0, d.refusal};
    }
    // Tested before the search, so a bad address with an unknown ID gives ParameterError, not
    // NoTag.
    if (proto::iso6bAddressProblem(d.request->address)) {
        return {nullptr, 0, status(st::ParameterError)};
    }
    Iso6bTag* tag = tagById(tags, d.request->id);
    if (tag == nullptr) {
        return {nullptr, 0, status(st::NoTag)};
    }
    return {tag, d.request->address, {}};
}

Answer lockByte(std::span<const std::uint8_t> data, std::vector<Iso6bTag>& tags) {
    const ByteTarget t = byteTarget(data, tags);
    if (t.tag == nullptr) {
        return t.refusal;
    }
    // A tag's image can be shorter than the protocol's limit, so the address is compared with this
    // tag's own size too.
    if (t.address >= t.tag->memory().size()) {
        return status(st::CannotLock);
    }
    // Asked first because the tag's lockByte also returns true for a byte that is locked already.
    // Addresses 0 to 7, the ID, therefore answer AlreadyLocked.
    if (t.tag->byteLocked(t.address)) {
        return status(st::AlreadyLocked);
    }
    t.tag->lockByte(t.address);
    return status(st::Ok);
}

Answer checkLock(std::span<const std::uint8_t> data, std::vector<Iso6bTag>& tags) {
    const ByteTarget t = byteTarget(data, tags);
    if (t.tag == nullptr) {
        return t.refusal;
    }
    if (t.address >= t.tag->memory().size()) {
        return status(st::ParameterError);
    }
    return {st::Ok, {static_cast<std::uint8_t>(t.tag->byteLocked(t.address) ? 1 : 0)}};
}

} // namespace

// An empty optional tells the reader that the command is not a 6B one, which is different from a
// refusal. Commands with a single answer are wrapped in a vector of one.
std::optional<std::vector<Answer>> iso6bCommand(Cmd cmd, std::span<const std::uint8_t> data,
                                                std::vector<Iso6bTag>& tags) {
    switch (cmd) {
    case Cmd::B6InventoryOne:
        return std::vector<Answer>{inventoryOne(data, tags)};
    case Cmd::B6InventoryCondition:
        return inventoryCondition(data, tags);
    case Cmd::B6Read:
        return std::vector<Answer>{read(data, tags)};
    case Cmd::B6Write:
        return std::vector<Answer>{write(data, tags)};
    case Cmd::B6LockByte:
        return std::vector<Answer>{lockByte(data, tags)};
    case Cmd::B6CheckLock:
        return std::vector<Answer>{checkLock(data, tags)};
    default:
        return std::nullopt;
    }
}

} // namespace vq::sim
