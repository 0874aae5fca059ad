/*
 * Wraps four functions of the driver's C API so that a run deals in byte vectors and one result
 * type. Each method makes a single driver call with the handle and a copy of the address, and does
 * not retry. The tag's own error code is filled in by the driver through a pointer and stays -1
 * when it sets none. Failures come back as values, which `text` turns into words for a message.
 */
#include "commission/tag_calls.h"

#include "driver/UHFReader_DLL_Head.h"
#include "protocol/codes.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include <array>

namespace vq::commission {

namespace {

// The highest byte goes first: 0x12345678 becomes 12 34 56 78, whatever the byte order of the
// machine.
std::array<std::uint8_t, 4> passwordBytes(std::uint32_t password) {
    return {static_cast<std::uint8_t>(password >> 24), static_cast<std::uint8_t>(password >> 16),
            static_cast<std::uint8_t>(password >> 8), static_cast<std::uint8_t>(password)};
}

// The driver wants a buffer also for an EPC it does not send.
Bytes targetBuffer(const Bytes& target) {
    return target.empty() ? Bytes(1) : target;
}

} // namespace

std::string CallResult::text() const {
    const auto code = static_cast<std::uint8_t>(result & 0xFF);
    const char* meaning = proto::statusName(code);
    std::string text = proto::hexByte(code) + " (" + (meaning != nullptr ? meaning : "?") + ")";
    // The tag's code is added only when the status says the tag itself reported an error and the
    // driver gave a code.
    if (code == proto::status::TagError && tagError != -1) {
        const auto tagCode = static_cast<std::uint8_t>(tagError & 0xFF);
        const char* tagMeaning = proto::tagErrorText(tagCode);
        text += ", tag error " + proto::hexByte(tagCode) + " (" +
                (tagMeaning != nullptr && *tagMeaning != 0 ? tagMeaning : "?") + ")";
    }
    return text;
}

CallResult TagCalls::inventory(std::vector<Bytes>& epcs) {
    std::vector<std::uint8_t> list(proto::kInventoryListSize);
    std::int32_t totalLength = 0;
    std::int32_t count = 0;
    std::uint8_t address = address_;
    const std::int32_t r = Inventory_G2(&address, list.data(), &totalLength, &count, handle_);
    // Emptied whatever the result, so a failed round leaves no EPCs of an earlier one.
    epcs.clear();
    for (const auto epc : proto::inventoryListEpcs(r, list, totalLength, count)) {
        epcs.emplace_back(epc.begin(), epc.end());
    }
    // A result that carries records becomes 0, so that `ok` holds for it; any other is passed on
    // as it came.
    return {proto::inventoryResultCarriesRecords(r) ? 0 : r, -1};
}

CallResult TagCalls::read(const Bytes& target, std::uint8_t bank, std::uint8_t wordPtr,
                          std::uint8_t words, std::uint32_t password, Bytes& out) {
    Bytes epc = targetBuffer(target);
    auto pwd = passwordBytes(password);
    // A word is two bytes: 6 words need a buffer of 12.
    std::vector<std::uint8_t> data(2 * std::size_t{words});
    std::uint8_t address = address_;
    CallResult c;
    c.result =
        ReadCard_G2(&address, epc.data(), bank, wordPtr, words, pwd.data(), 0, 0, 0, data.data(),
                    static_cast<std::uint8_t>(target.size()), &c.tagError, handle_);
    // The buffer is handed over only after success, so a failed read leaves `out` empty.
    out = c.ok() ? std::move(data) : Bytes{};
    return c;
}

CallResult TagCalls::write(const Bytes& target, std::uint8_t bank, std::uint8_t wordPtr,
                           const Bytes& data, std::uint32_t password) {
    Bytes epc = targetBuffer(target);
    Bytes words = data;
    auto pwd = passwordBytes(password);
    std::uint8_t address = address_;
    CallResult c;
    // The data's length is passed in bytes and in a single byte, so `data` must not be longer than
    // 255 bytes.
    c.result = WriteCard_G2(&address, epc.data(), bank, wordPtr,
                            static_cast<std::uint8_t>(words.size()), words.data(), pwd.data(), 0, 0,
                            0, 0, static_cast<std::uint8_t>(target.size()), &c.tagError, handle_);
    return c;
}

CallResult TagCalls::lock(const Bytes& target, std::uint8_t area, std::uint8_t level,
                          std::uint32_t password) {
    Bytes epc = targetBuffer(target);
    auto pwd = passwordBytes(password);
    std::uint8_t address = address_;
    CallResult c;
    c.result = SetCardProtect_G2(&address, epc.data(), area, level, pwd.data(), 0, 0, 0,
                                 static_cast<std::uint8_t>(target.size()), &c.tagError, handle_);
    return c;
}

} // namespace vq::commission
