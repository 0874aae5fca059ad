// EPC Gen2 tag commands other than the inventory. Each runs its checks in one order: payload
// shape (0xFD), limits (0xFF), a zero password where the command forbids it (0x0C), the tag
// (0xFB), the secured state (0x05), then what the tag itself allows (0xFC + its code, or the
// command's own statuses).
#include "protocol/messages.h"
#include "sim/model/commands.h"

namespace vq::sim {

namespace {

namespace st = proto::status;
using proto::Cmd;

// For requests that carry no target: an empty target selects the first tag within reach.
const proto::G2Target kAnyTag{};

Answer status(std::uint8_t code) {
    return {code, {}};
}

// Turns the tag's verdict into a reply. A wrong password has a status of its own, while overrun
// and lock share TagError and are told apart by the one data byte.
Answer ofAccess(Access access) {
    switch (access) {
    case Access::Ok:
        return status(st::Ok);
    case Access::PasswordWrong:
        return status(st::AccessPasswordError);
    case Access::Overrun:
        return {st::TagError, {proto::tagerr::MemoryOverrun}};
    case Access::Locked:
        return {st::TagError, {proto::tagerr::MemoryLocked}};
    }
    return status(st::TagError);
}

// Words travel high byte first: 0x12 0x34 becomes 0x1234. The division drops an odd last byte, so
// the length has to be even to keep everything.
std::vector<std::uint16_t> wordsOf(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    return words;
}

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> out;
    out.reserve(words.size() * 2);
    for (std::uint16_t word : words) {
        out.push_back(static_cast<std::uint8_t>(word >> 8));
        out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    return out;
}

// The steps of every command that needs the tag in the secured state: a zero password where
// the command forbids one (0x0C), the tag (0xFB), the secured state (0x05); then the act.
enum class ZeroPassword { Allowed, Refused };
// The order decides which refusal wins: a forbidden zero password is answered even with no tag in
// the field, and act runs only once securedWith has accepted the password. act gets the tag
// itself, not a copy, and its Answer is the reply.
template <class Act>
Answer onSecuredTag(std::vector<Gen2Tag>& tags, const proto::G2Target& target,
                    std::uint32_t password, ZeroPassword zero, Act act) {
    if (zero == ZeroPassword::Refused && password == 0) {
        return status(st::AccessPasswordZero);
    }
    Gen2Tag* tag = selectTag(tags, target);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    if (!tag->securedWith(password)) {
        return status(st::AccessPasswordError);
    }
    return act(*tag);
}

// The password is not checked here but in Gen2Tag::read, which needs it just for locked password
// fields; other banks read without it. A read-protected tag is out of selectTag's default reach,
// so alone in the field it gives NoTag.
Answer read(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2WordsRequest>(data, proto::kMaxReadWords);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    const Gen2Tag* tag = selectTag(tags, r.target);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    const ReadResult result = tag->read(static_cast<Bank>(r.bank), r.wordPtr, r.words, r.password);
    if (result.outcome != Access::Ok) {
        return ofAccess(result.outcome);
    }
    return {st::Ok, bytesOf(result.words)};
}

// Serves both G2Write and G2WriteBlock. The tag decides everything past the selection and changes
// either every word or none, so a refusal leaves its memory as it was.
Answer write(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2WriteRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    Gen2Tag* tag = selectTag(tags, r.target);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    return ofAccess(tag->write(static_cast<Bank>(r.bank), r.wordPtr, wordsOf(r.data), r.password));
}

Answer erase(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2WordsRequest>(data, proto::kMaxEraseWords);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    Gen2Tag* tag = selectTag(tags, r.target);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    // Erasing is a write of zeros, so the same password, range and lock checks apply: 3 words from
    // pointer 2 store 0 in words 2, 3 and 4.
    const std::vector<std::uint16_t> zeros(r.words, 0);
    return ofAccess(tag->write(static_cast<Bank>(r.bank), r.wordPtr, zeros, r.password));
}

Answer lockField(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2LockRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    // A zero password goes on to securedWith here instead of being refused at once. The requested
    // level becomes lock bits, and Gen2Tag::lock still refuses to change a permanent state.
    return onSecuredTag(tags, r.target, r.password, ZeroPassword::Allowed, [&](Gen2Tag& tag) {
        return ofAccess(tag.lock(static_cast<LockField>(r.area), lockBitsOfLevel(r.level)));
    });
}

// The password in this request is compared with the kill password, so the access password and
// onSecuredTag play no part. With a kill password of 5, offering 5 kills the tag and 6 gives
// KillPasswordError.
Answer kill(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2PasswordTargetRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    Gen2Tag* tag = selectTag(tags, r.target);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    // A tag with a zero kill password cannot be killed, whatever is offered.
    if (tag->killPassword() == 0) {
        return status(st::KillPasswordZero);
    }
    if (tag->killPassword() != r.password) {
        return status(st::KillPasswordError);
    }
    // A killed tag is outside every Reach, so later commands no longer find it.
    tag->setKilled(true);
    return status(st::Ok);
}

Answer writeEpc(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2WriteEpcRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    // The request names no tag, so with several in the field the first one answering gets the new
    // EPC.
    Gen2Tag* tag = selectTag(tags, kAnyTag);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    return ofAccess(tag->writeEpc(d.request->epc, d.request->password));
}

Answer readProtect(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2PasswordTargetRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    return onSecuredTag(tags, r.target, r.password, ZeroPassword::Refused, [](Gen2Tag& tag) {
        // From here the tag is out of the default reach: a repeat of the request passes it over,
        // and the protection comes off through readProtectAny with protect false.
        tag.setReadProtected(true);
        return status(st::Ok);
    });
}

// Read protection set on, or removed from, the first tag it applies to.
Answer readProtectAny(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags,
                      bool protect) {
    const auto d = decodeRequest<proto::G2PasswordRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    if (d.request->password == 0) {
        return status(st::AccessPasswordZero);
    }
    // The reach leaves out tags already in the wanted state. With tag A protected and tag B not,
    // protecting picks B and unprotecting picks A.
    Gen2Tag* tag = selectTag(tags, kAnyTag, protect ? Reach::Answering : Reach::ReadProtected);
    if (tag == nullptr) {
        // Tags that are there but all already in the wanted state have their own status.
        if (selectTag(tags, kAnyTag, Reach::Present) != nullptr) {
            return status(protect ? st::AlreadyProtected : st::NotProtected);
        }
        return status(st::NoTag);
    }
    // Only the tag picked is tried; a wrong password ends the command instead of moving on to the
    // next tag.
    if (!tag->securedWith(d.request->password)) {
        return status(st::AccessPasswordError);
    }
    tag->setReadProtected(protect);
    return status(st::Ok);
}

Answer checkReadProtect(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    if (!data.empty()) {
        return status(st::CommandLengthWrong);
    }
    // Only the first tag present is asked, so its byte, 1 for protected and 0 for not, says
    // nothing of the tags behind it.
    const Gen2Tag* tag = selectTag(tags, kAnyTag, Reach::Present);
    if (tag == nullptr) {
        return status(st::NoTag);
    }
    return {st::Ok, {static_cast<std::uint8_t>(tag->readProtected() ? 1 : 0)}};
}

Answer setEas(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2EasRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    return onSecuredTag(tags, r.target, r.password, ZeroPassword::Refused, [&](Gen2Tag& tag) {
        // Value 1 sets the alarm, and any other value that passed decoding clears it.
        tag.setEas(r.eas == 1);
        return status(st::Ok);
    });
}

// One tag with the alarm set is enough for Ok. NoTag therefore means that no alarm sounds, even
// when tags are in the field.
Answer checkEas(std::span<const std::uint8_t> data, const std::vector<Gen2Tag>& tags) {
    if (!data.empty()) {
        return status(st::CommandLengthWrong);
    }
    // The alarm answers outside singulation, so read-protected tags sound it too.
    for (const Gen2Tag& tag : tags) {
        if (!tag.killed() && tag.eas()) {
            return status(st::Ok);
        }
    }
    return status(st::NoTag);
}

Answer lockUserBlock(std::span<const std::uint8_t> data, std::vector<Gen2Tag>& tags) {
    const auto d = decodeRequest<proto::G2BlockLockRequest>(data);
    if (!d.request) {
        return d.refusal;
    }
    const auto& r = *d.request;
    // blockWordAdr is the address of a word, not a block number; Gen2Tag works out the block and
    // answers Overrun when it lies beyond user memory.
    return onSecuredTag(tags, r.target, r.password, ZeroPassword::Allowed, [&](Gen2Tag& tag) {
        return ofAccess(tag.permalockUserBlock(r.blockWordAdr));
    });
}

} // namespace

std::optional<Answer> gen2TagCommand(Cmd cmd, std::span<const std::uint8_t> data,
                                     std::vector<Gen2Tag>& tags) {
    switch (cmd) {
    case Cmd::G2Read:
        return read(data, tags);
    case Cmd::G2Write:
    case Cmd::G2WriteBlock:
        return write(data, tags);
    case Cmd::G2Erase:
        return erase(data, tags);
    case Cmd::G2Lock:
        return lockField(data, tags);
    case Cmd::G2Kill:
        return kill(data, tags);
    case Cmd::G2WriteEpc:
        return writeEpc(data, tags);
    case Cmd::G2ReadProtect:
        return readProtect(data, tags);
    case Cmd::G2ReadProtectAny:
        return readProtectAny(data, tags, true);
    case Cmd::G2ReadUnprotect:
        return readProtectAny(data, tags, false);
    case Cmd::G2CheckReadProtect:
        return checkReadProtect(data, tags);
    case Cmd::G2SetEas:
        return setEas(data, tags);
    case Cmd::G2CheckEas:
        return checkEas(data, tags);
    case Cmd::G2LockUserBlock:
        return lockUserBlock(data, tags);
    // Nothing, rather than an error status, tells the caller that the command is not one of this
    // family.
    default:
        return std::nullopt;
    }
}

} // namespace vq::sim
