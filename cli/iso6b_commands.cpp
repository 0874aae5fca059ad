// The ISO 18000-6B commands of vq-uhf.
#include "command_support.h"
#include "commands.h"

#include "UHFReader_DLL_Head.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "vq_uhf_ext.h"

#include <algorithm>
#include <iostream>

namespace vq::cli {

int runIso6bInventory(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    if (!o.condition) {
        proto::Iso6bId id{};
        const std::int32_t r = Inventory_6B(port.address(), id.data(), port.handle());
        if (r == proto::status::NoTag) {
            return 0; // an empty field is an answer: no line
        }
        if (r != 0) {
            return fail("6B inventory", r);
        }
        std::cout << proto::toHex(id) << "\n";
        return 0;
    }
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
    const std::size_t fit = list.size() / proto::kIso6bIdBytes;
    const std::size_t ids =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), fit);
    for (std::size_t i = 0; i < ids; ++i) {
        std::cout << proto::toHex(
                         std::span(list.data() + i * proto::kIso6bIdBytes, proto::kIso6bIdBytes))
                  << "\n";
    }
    // An answer cut short still lists real tags; say so beside them, not instead of them.
    if (r != proto::status::B6InventoryDone && r != proto::status::NoTag) {
        std::cerr << "vq-uhf: note: the 6B inventory ended with result " << statusText(r)
                  << lastErrorDetail() << "\n";
    }
    return 0;
}

int runIso6bRead(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    proto::Iso6bId id = o.id;
    std::vector<std::uint8_t> data(proto::kIso6bMaxReadBytes);
    std::int32_t tagError = -1;
    const std::int32_t r = ReadCard_6B(port.address(), id.data(), o.byteAddress, o.count,
                                       data.data(), &tagError, port.handle());
    if (r != 0) {
        return failTag("reading 6B tag memory", r, tagError);
    }
    std::cout << proto::toHex(std::span(data.data(), o.count)) << "\n";
    return 0;
}

int runIso6bWrite(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    proto::Iso6bId id = o.id;
    std::vector<std::uint8_t> data = o.data;
    std::int32_t written = 0;
    std::int32_t tagError = -1;
    const std::int32_t r =
        WriteCard_6B(port.address(), id.data(), o.byteAddress, data.data(),
                     static_cast<std::uint8_t>(data.size()), &written, &tagError, port.handle());
    // A write that stopped at a locked byte still changed the bytes before it: say how many.
    if (r == 0 || r == proto::status::LockedBytes) {
        std::cout << "wrote " << written << (written == 1 ? " byte" : " bytes") << "\n";
    }
    if (r != 0) {
        return failTag("writing 6B tag memory", r, tagError);
    }
    return 0;
}

int runIso6bLock(const Options& o) {
    return tagCommand(o, "locking the 6B byte", "locked byte " + std::to_string(o.byteAddress),
                      [&](OpenPort& port, std::int32_t& tagError) {
                          proto::Iso6bId id = o.id;
                          return LockByte_6B(port.address(), id.data(), o.byteAddress, &tagError,
                                             port.handle());
                      });
}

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
    std::cout << (state == 1 ? "locked" : "unlocked") << "\n";
    return 0;
}

} // namespace vq::cli
