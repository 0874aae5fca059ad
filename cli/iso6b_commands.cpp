// The ISO 18000-6B commands of vq-uhf.
#include "command_support.h"
#include "commands.h"
#include "json_output.h"

#include "UHFReader_DLL_Head.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "vq_uhf_ext.h"

#include <algorithm>
#include <iostream>

namespace vq::cli {

namespace {

// The IDs found: one a line, or with --json {"ids":[...],"complete":true}.
void printIds(const Options& o, const std::vector<std::string>& ids, bool complete) {
    // With JSON an empty result still prints an object with "ids":[]; as text it prints nothing.
    // The text form does not show complete, so the caller has to report a cut-short list
    // separately.
    if (o.json) {
        std::cout << JsonObject().raw("ids", jsonStrings(ids)).flag("complete", complete).str()
                  << "\n";
        return;
    }
    for (const std::string& id : ids) {
        std::cout << id << "\n";
    }
}

} // namespace

// Without a condition the driver is asked for a single ID; with one it fills a list that is
// unpacked here. Finding no tag is a success in the first form, and a partial list also ends with
// 0 in the second, so a script has to look at "complete" or stderr to notice it.
int runIso6bInventory(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    if (!o.condition) {
        proto::Iso6bId id{};
        const std::int32_t r = Inventory_6B(port.address(), id.data(), port.handle());
        if (r != 0 && r != proto::status::NoTag) {
            return fail("6B inventory", r);
        }
        // An empty field is an answer: no line.
        printIds(o, r == 0 ? std::vector{proto::toHex(id)} : std::vector<std::string>{}, true);
        return 0;
    }
    // The driver gets a condition of fixed size: shorter data is padded with zeros, and the mask,
    // computed from the real length, goes with it. std::copy checks no bounds, so o.data may hold
    // at most kIso6bConditionBytes bytes.
    std::array<std::uint8_t, proto::kIso6bConditionBytes> content{};
    std::copy(o.data.begin(), o.data.end(), content.begin());
    std::vector<std::uint8_t> list(proto::kInventoryListSize);
    std::int32_t count = 0;
    const std::int32_t r = inventory2_6B(port.address(), static_cast<std::uint8_t>(*o.condition),
                                         o.byteAddress, proto::iso6bConditionMask(o.data.size()),
                                         content.data(), list.data(), &count, port.handle());
    // "More data" carries IDs too: the driver's answer when the list overflowed, with the IDs
    // that fit.
    if (!proto::iso6bInventoryResultCarriesIds(r)) {
        return fail("6B inventory by condition", r);
    }
    // The driver's count is not used as it comes: a negative one becomes 0 before the cast, which
    // would otherwise make it huge, and one above the buffer's room is cut to the whole IDs that
    // fit. The loop below therefore stays inside list.
    const std::size_t fit = list.size() / proto::kIso6bIdBytes;
    const std::size_t found =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), fit);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < found; ++i) {
        ids.push_back(
            proto::toHex(std::span(list.data() + i * proto::kIso6bIdBytes, proto::kIso6bIdBytes)));
    }
    // An answer cut short still lists real tags; say so beside them, not instead of them.
    const bool complete = r == proto::status::B6InventoryDone || r == proto::status::NoTag;
    printIds(o, ids, complete);
    if (!complete) {
        std::cerr << "vq-uhf: note: the 6B inventory ended with result " << statusText(r)
                  << lastErrorDetail() << "\n";
    }
    return 0;
}

// Reads o.count bytes from o.byteAddress of the tag named by o.id and prints them as hex. The
// driver gets its own copy of the ID, so the JSON repeats the ID as the user gave it.
int runIso6bRead(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    proto::Iso6bId id = o.id;
    // Sized for the largest read, not for this one. o.count must not exceed kIso6bMaxReadBytes,
    // because the span below takes that many bytes from the buffer.
    std::vector<std::uint8_t> data(proto::kIso6bMaxReadBytes);
    std::int32_t tagError = -1;
    const std::int32_t r = ReadCard_6B(port.address(), id.data(), o.byteAddress, o.count,
                                       data.data(), &tagError, port.handle());
    if (r != 0) {
        return failTag("reading 6B tag memory", r, tagError);
    }
    const std::string bytes = proto::toHex(std::span(data.data(), o.count));
    if (o.json) {
        std::cout << JsonObject()
                         .text("id", proto::toHex(o.id))
                         .number("address", o.byteAddress)
                         .text("data", bytes)
                         .str()
                  << "\n";
    } else {
        std::cout << bytes << "\n";
    }
    return 0;
}

// A write can end in three ways: complete, stopped at a locked byte, or failed. The first two
// print the number of bytes written; the last two return through failTag, so a partial write both
// reports its progress and fails.
int runIso6bWrite(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    proto::Iso6bId id = o.id;
    std::vector<std::uint8_t> data = o.data;
    std::int32_t written = 0;
    std::int32_t tagError = -1;
    // The length goes to the driver as one byte, so o.data may hold at most 255 bytes; 256 would
    // arrive as 0.
    const std::int32_t r =
        WriteCard_6B(port.address(), id.data(), o.byteAddress, data.data(),
                     static_cast<std::uint8_t>(data.size()), &written, &tagError, port.handle());
    // A write that stopped at a locked byte still changed the bytes before it: say how many.
    if ((r == 0 || r == proto::status::LockedBytes) && o.json) {
        std::cout << JsonObject()
                         .text("id", proto::toHex(o.id))
                         .number("address", o.byteAddress)
                         .number("bytes", written)
                         .flag("complete", r == 0)
                         .str()
                  << "\n";
    } else if (r == 0 || r == proto::status::LockedBytes) {
        std::cout << "wrote " << written << (written == 1 ? " byte" : " bytes") << "\n";
    }
    if (r != 0) {
        return failTag("writing 6B tag memory", r, tagError);
    }
    return 0;
}

// Both success texts, plain and JSON, are built before tagCommand runs, so they can hold only what
// o already tells. The lambda makes the driver call, returns its result code and leaves the tag's
// own error in tagError.
int runIso6bLock(const Options& o) {
    return tagCommand(
        o, "locking the 6B byte",
        {"locked byte " + std::to_string(o.byteAddress), JsonObject()
                                                             .text("id", proto::toHex(o.id))
                                                             .number("address", o.byteAddress)
                                                             .flag("locked", true)
                                                             .str()},
        [&](OpenPort& port, std::int32_t& tagError) {
            proto::Iso6bId id = o.id;
            return LockByte_6B(port.address(), id.data(), o.byteAddress, &tagError, port.handle());
        });
}

// Asks for the lock state of one byte. The exit status is 0 for locked and unlocked alike, so a
// caller has to read the output to tell them apart.
int runIso6bLockStatus(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    proto::Iso6bId id = o.id;
    std::uint8_t state = 0;
    std::int32_t tagError = -1;
    const std::int32_t r =
        CheckLock_6B(port.address(), id.data(), o.byteAddress, &state, &tagError, port.handle());
    if (r != 0) {
        return failTag("checking the 6B byte lock", r, tagError);
    }
    // state is looked at only after a successful call, since it starts at 0 and would read as
    // unlocked. Only the value 1 counts as locked.
    if (o.json) {
        std::cout << JsonObject()
                         .text("id", proto::toHex(o.id))
                         .number("address", o.byteAddress)
                         .flag("locked", state == 1)
                         .str()
                  << "\n";
    } else {
        std::cout << (state == 1 ? "locked" : "unlocked") << "\n";
    }
    return 0;
}

} // namespace vq::cli
