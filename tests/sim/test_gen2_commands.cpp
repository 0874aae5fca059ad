// The Gen2 tag commands on the model, as request sequences: every effect is checked through
// another command (write then read back, lock then write refused, kill then inventory without
// the tag), and every result code of each command comes up once.
#include "frames.h"
#include "protocol/messages.h"

#include <gtest/gtest.h>

namespace vq::sim::test {
namespace {

namespace st = proto::status;
namespace tagerr = proto::tagerr;
using proto::Cmd;

const Bytes kDead{0xDE, 0xAD, 0x00, 0x01};
const Bytes kHidden{0x0B, 0x0B, 0x00, 0x02};
const Bytes kOpen{0x30, 0x00, 0x00, 0x03};
const Bytes kGuarded{0x30, 0x00, 0x00, 0x04};
const Bytes kSealed{0x30, 0x00, 0x00, 0x05};
const Bytes kUnknown{0x77, 0x77, 0x77, 0x77};
constexpr std::uint32_t kHiddenPwd = 0x55555555;
constexpr std::uint32_t kGuardedPwd = 0x12345678;
constexpr std::uint32_t kGuardedKill = 0x87654321;
constexpr std::uint32_t kSealedPwd = 0x0000AAAA;
constexpr std::uint8_t kUserWords = 16;

// Field order: a killed and a read-protected tag before the three that answer, so that "the
// first tag" has to pass them over.
Population field() {
    const Bytes user(2 * kUserWords, 0);
    Population p;
    p.gen2.emplace_back(kDead, Bytes{}, user, 0x0000DEAD);
    p.gen2.back().setKilled(true);
    p.gen2.emplace_back(kHidden, Bytes{}, user, 0, kHiddenPwd);
    p.gen2.back().setReadProtected(true);
    p.gen2.emplace_back(kOpen, Bytes{}, user);
    Gen2Tag guarded(kGuarded, Bytes{}, user, kGuardedKill, kGuardedPwd);
    for (LockField f : {LockField::Kill, LockField::Access, LockField::Epc, LockField::User}) {
        guarded.setLockBits(f, lock::Locked);
    }
    p.gen2.push_back(guarded);
    Gen2Tag sealed(kSealed, Bytes{}, user, 0, kSealedPwd);
    sealed.setLockBits(LockField::Epc, lock::PermaLocked);
    sealed.setLockBits(LockField::Kill, lock::PermaUnlocked);
    (void)sealed.permalockUserBlock(4);
    p.gen2.push_back(sealed);
    return p;
}

Population onlyHidden() {
    Population p = field();
    p.gen2.erase(p.gen2.begin() + 2, p.gen2.end()); // the killed and the read-protected tag
    return p;
}

Population onlyOpen() {
    Population p;
    p.gen2.emplace_back(kOpen, Bytes{}, Bytes(2 * kUserWords, 0));
    return p;
}

Population empty() {
    return {};
}

// Killed and read-protected tags, each with the EAS bit.
Population easOnHiddenTags() {
    Population p = onlyHidden();
    p.gen2[0].setEas(true);
    p.gen2[1].setEas(true);
    return p;
}

Population easOnKilledTagOnly() {
    Population p = onlyHidden();
    p.gen2[0].setEas(true);
    return p;
}

proto::G2Target target(const Bytes& epc) {
    return {epc, 0, 0, 0};
}

Bytes write(std::uint8_t bank, std::uint8_t ptr, Bytes data, std::uint32_t pwd, const Bytes& epc) {
    return proto::G2WriteRequest{bank, ptr, pwd, target(epc), std::move(data)}.encode();
}

Bytes words(std::uint8_t bank, std::uint8_t ptr, std::uint8_t count, std::uint32_t pwd,
            const Bytes& epc) {
    return proto::G2WordsRequest{bank, ptr, count, pwd, target(epc)}.encode();
}

Bytes lockReq(std::uint8_t area, std::uint8_t level, std::uint32_t pwd, const Bytes& epc) {
    return proto::G2LockRequest{area, level, pwd, target(epc)}.encode();
}

Bytes pwdTarget(std::uint32_t pwd, const Bytes& epc) {
    return proto::G2PasswordTargetRequest{pwd, target(epc)}.encode();
}

Bytes pwdOnly(std::uint32_t pwd) {
    return proto::G2PasswordRequest{pwd}.encode();
}

Bytes writeEpc(std::uint32_t pwd, Bytes epc) {
    return proto::G2WriteEpcRequest{pwd, std::move(epc)}.encode();
}

Bytes eas(std::uint8_t flag, std::uint32_t pwd, const Bytes& epc) {
    return proto::G2EasRequest{flag, pwd, target(epc)}.encode();
}

Bytes blockLock(std::uint8_t wordAdr, std::uint32_t pwd, const Bytes& epc) {
    return proto::G2BlockLockRequest{wordAdr, pwd, target(epc)}.encode();
}

// The DATA of a one-frame inventory reply naming these EPCs: frame index 0, count, records.
Bytes seen(const std::vector<Bytes>& epcs) {
    Bytes out{0, static_cast<std::uint8_t>(epcs.size())};
    for (const Bytes& epc : epcs) {
        const Bytes record = proto::epcRecord(epc);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

Step inventory(const std::vector<Bytes>& epcs) {
    return {Cmd::G2Inventory, {}, st::InventoryDone, seen(epcs)};
}

Step ok(Cmd cmd, Bytes data, Bytes reply = {}) {
    return {cmd, std::move(data), st::Ok, std::move(reply)};
}

Step fails(Cmd cmd, Bytes data, std::uint8_t status) {
    return {cmd, std::move(data), status, {}};
}

Step tagError(Cmd cmd, Bytes data, std::uint8_t code) {
    return {cmd, std::move(data), st::TagError, {code}};
}

Bytes crcOf(const Bytes& pcAndEpc) {
    const std::uint16_t crc = gen2Crc16(pcAndEpc);
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Gen2Memory : public ::testing::TestWithParam<Sequence> {};
TEST_P(Gen2Memory, Answers) {
    runSequence(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Gen2Memory,
    ::testing::Values(
        Sequence{"WriteThenReadBack",
                 {ok(Cmd::G2Write, write(3, 2, {0x12, 0x34, 0x56, 0x78}, 0, kOpen)),
                  ok(Cmd::G2Read, words(3, 1, 4, 0, kOpen), {0, 0, 0x12, 0x34, 0x56, 0x78, 0, 0})},
                 field},
        Sequence{"BlockWriteThenReadBack",
                 {ok(Cmd::G2WriteBlock, write(3, 14, {1, 2, 3, 4}, 0, kOpen)),
                  ok(Cmd::G2Read, words(3, 14, 2, 0, kOpen), {1, 2, 3, 4})},
                 field},
        Sequence{
            "PastTheBankWritesNothing",
            {tagError(Cmd::G2Write, write(3, 15, {9, 9, 9, 9}, 0, kOpen), tagerr::MemoryOverrun),
             ok(Cmd::G2Read, words(3, 15, 1, 0, kOpen), {0, 0})},
            field},
        Sequence{"TidIsFactoryLocked",
                 {tagError(Cmd::G2Write, write(2, 0, {1, 2}, 0, kOpen), tagerr::MemoryLocked)},
                 field},
        Sequence{"PasswordLockedFieldNeedsTheSecuredState",
                 {fails(Cmd::G2Write, write(3, 0, {1, 2}, kGuardedPwd + 1, kGuarded),
                        st::AccessPasswordError),
                  fails(Cmd::G2Write, write(3, kUserWords, {1, 2}, 0, kGuarded),
                        st::AccessPasswordError),
                  tagError(Cmd::G2Write, write(3, kUserWords, {1, 2}, kGuardedPwd, kGuarded),
                           tagerr::MemoryOverrun),
                  ok(Cmd::G2Write, write(3, 0, {1, 2}, kGuardedPwd, kGuarded)),
                  ok(Cmd::G2Read, words(3, 0, 1, 0, kGuarded), {1, 2})},
                 field},
        Sequence{
            "NeverWritableFieldRefusesTheRightPassword",
            {tagError(Cmd::G2Write, write(1, 2, {1, 2}, kSealedPwd, kSealed), tagerr::MemoryLocked),
             inventory({kOpen, kGuarded, kSealed})},
            field},
        Sequence{
            "PermalockedBlockRefusesTheWholeRequest",
            {tagError(Cmd::G2Write, write(3, 3, {1, 1, 2, 2}, 0, kSealed), tagerr::MemoryLocked),
             tagError(Cmd::G2Erase, words(3, 5, 1, 0, kSealed), tagerr::MemoryLocked),
             ok(Cmd::G2Read, words(3, 3, 1, 0, kSealed), {0, 0}),
             ok(Cmd::G2Write, write(3, 6, {1, 1}, 0, kSealed))},
            field},
        Sequence{"WritingTheEpcKeepsStoredCrc",
                 {ok(Cmd::G2Write, write(1, 3, {0xAB, 0xCD}, 0, kOpen)),
                  inventory({{0x30, 0x00, 0xAB, 0xCD}, kGuarded, kSealed}),
                  ok(Cmd::G2Read, words(1, 0, 1, 0, {0x30, 0x00, 0xAB, 0xCD}),
                     crcOf({0x14, 0x00, 0x30, 0x00, 0xAB, 0xCD}))},
                 field},
        Sequence{"WritingThePcChangesTheEpcLength",
                 {ok(Cmd::G2Write, write(1, 1, {0x1C, 0x00}, 0, kOpen)),
                  inventory({{0x30, 0x00, 0x00, 0x03, 0x00, 0x00}, kGuarded, kSealed}),
                  ok(Cmd::G2Write, write(1, 1, {0x0C, 0x00}, 0, {})),
                  ok(Cmd::G2Read, words(1, 0, 3, 0, {0x30, 0x00}),
                     cat(crcOf({0x0C, 0x00, 0x30, 0x00}), {0x0C, 0x00, 0x30, 0x00}))},
                 field},
        Sequence{"ReservedWriteChangesTheAccessPassword",
                 {ok(Cmd::G2Write, write(0, 2, {0, 0, 0, 0x42}, 0, kOpen)),
                  fails(Cmd::G2Lock, lockReq(4, 2, 0, kOpen), st::AccessPasswordError),
                  ok(Cmd::G2Lock, lockReq(4, 2, 0x42, kOpen)),
                  ok(Cmd::G2Read, words(0, 2, 2, 0x42, kOpen), {0, 0, 0, 0x42})},
                 field},
        Sequence{
            "ReservedWriteNeedsEachTouchedFieldsLock",
            {fails(Cmd::G2Write, write(0, 1, {1, 1, 2, 2}, 0, kGuarded), st::AccessPasswordError),
             ok(Cmd::G2Write, write(0, 0, {1, 1, 2, 2}, kGuardedPwd, kGuarded)),
             ok(Cmd::G2Kill, pwdTarget(0x01010202, kGuarded))},
            field},
        Sequence{"EraseZeroesTheWords",
                 {ok(Cmd::G2Write, write(3, 0, {1, 2, 3, 4}, 0, kOpen)),
                  ok(Cmd::G2Erase, words(3, 1, 1, 0, kOpen)),
                  ok(Cmd::G2Read, words(3, 0, 2, 0, kOpen), {1, 2, 0, 0})},
                 field},
        Sequence{"WriteEpcGoesToTheFirstAnsweringTag",
                 {ok(Cmd::G2WriteEpc, writeEpc(0, {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6})),
                  inventory({{0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6}, kGuarded, kSealed}),
                  ok(Cmd::G2Read, words(1, 0, 2, 0, {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6}),
                     cat(crcOf({0x1C, 0x00, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6}), {0x1C, 0x00}))},
                 field},
        Sequence{"WriteEpcFollowsTheEpcLock",
                 {ok(Cmd::G2Lock, lockReq(2, 3, 0, kOpen)),
                  tagError(Cmd::G2WriteEpc, writeEpc(0, {1, 2}), tagerr::MemoryLocked)},
                 field},
        Sequence{"WriteEpcWithoutTag",
                 {fails(Cmd::G2WriteEpc, writeEpc(0, {1, 2}), st::NoTag)},
                 onlyHidden},
        Sequence{"LockThenWriteNeedsThePassword",
                 {ok(Cmd::G2Lock, lockReq(4, 2, kSealedPwd, kSealed)),
                  fails(Cmd::G2Write, write(3, 0, {1, 2}, 0, kSealed), st::AccessPasswordError)},
                 field},
        Sequence{"LockNeedsTheSecuredState",
                 {fails(Cmd::G2Lock, lockReq(4, 0, 0, kGuarded), st::AccessPasswordError),
                  ok(Cmd::G2Lock, lockReq(4, 0, kGuardedPwd, kGuarded)),
                  ok(Cmd::G2Write, write(3, 0, {1, 2}, 0, kGuarded))},
                 field},
        Sequence{"PermalockedFieldKeepsItsBits",
                 {ok(Cmd::G2Lock, lockReq(4, 3, 0, kOpen)),
                  ok(Cmd::G2Lock, lockReq(4, 3, 0, kOpen)),
                  tagError(Cmd::G2Lock, lockReq(4, 2, 0, kOpen), tagerr::MemoryLocked),
                  tagError(Cmd::G2Write, write(3, 0, {1, 2}, 0, kOpen), tagerr::MemoryLocked),
                  tagError(Cmd::G2Lock, lockReq(0, 2, kSealedPwd, kSealed), tagerr::MemoryLocked),
                  ok(Cmd::G2Lock, lockReq(2, 3, kSealedPwd, kSealed))},
                 field},
        // A permanently secured password is locked memory to everyone: the secured state
        // cannot open it, so no password is asked for.
        Sequence{"ReadLockedPasswordAfterLock",
                 {ok(Cmd::G2Write, write(0, 2, {0, 0, 0, 7}, 0, kOpen)),
                  ok(Cmd::G2Lock, lockReq(0, 3, 7, kOpen)),
                  tagError(Cmd::G2Read, words(0, 0, 2, 7, kOpen), tagerr::MemoryLocked),
                  tagError(Cmd::G2Read, words(0, 0, 2, 8, kOpen), tagerr::MemoryLocked),
                  tagError(Cmd::G2Write, write(0, 0, {1, 2}, 8, kOpen), tagerr::MemoryLocked)},
                 field},
        Sequence{"LimitsAndShape",
                 {fails(Cmd::G2Lock, lockReq(5, 0, 0, kOpen), st::ParameterError),
                  fails(Cmd::G2Lock, lockReq(0, 4, 0, kOpen), st::ParameterError),
                  fails(Cmd::G2Erase, words(3, 0, 0, 0, kOpen), st::ParameterError),
                  fails(Cmd::G2Erase, words(3, 0, 121, 0, kOpen), st::ParameterError),
                  fails(Cmd::G2Write, write(3, 0, {1, 2, 3}, 0, kOpen), st::CommandLengthWrong),
                  fails(Cmd::G2Write, write(4, 0, {1, 2}, 0, kOpen), st::ParameterError),
                  fails(Cmd::G2Write, write(3, 0, {}, 0, kOpen), st::ParameterError),
                  fails(Cmd::G2WriteEpc, writeEpc(0, {1, 2, 3}), st::ParameterError),
                  fails(Cmd::G2WriteEpc, writeEpc(0, Bytes(64, 1)), st::ParameterError),
                  fails(Cmd::G2Lock, {4, 0, 0, 0, 0}, st::CommandLengthWrong)},
                 field},
        Sequence{
            "MaskFieldsCountOnlyWithMaskFlag1",
            {ok(Cmd::G2Read, proto::G2WordsRequest{3, 0, 1, 0, {kOpen, 0, 10, 5}}.encode(), {0, 0}),
             fails(Cmd::G2Read, proto::G2WordsRequest{3, 0, 1, 0, {kOpen, 1, 10, 5}}.encode(),
                   st::ParameterError)},
            field},
        Sequence{"HiddenAndUnknownTagsAreNotFound",
                 {fails(Cmd::G2Write, write(3, 0, {1, 2}, 0, kDead), st::NoTag),
                  fails(Cmd::G2Erase, words(3, 0, 1, kHiddenPwd, kHidden), st::NoTag),
                  fails(Cmd::G2Lock, lockReq(4, 0, 0, kUnknown), st::NoTag)},
                 field}),
    [](const auto& info) { return info.param.name; });

class Gen2State : public ::testing::TestWithParam<Sequence> {};
TEST_P(Gen2State, Answers) {
    runSequence(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Gen2State,
    ::testing::Values(
        Sequence{"KillThenTheTagIsGone",
                 {ok(Cmd::G2Kill, pwdTarget(kGuardedKill, kGuarded)), inventory({kOpen, kSealed}),
                  fails(Cmd::G2Read, words(1, 2, 2, 0, kGuarded), st::NoTag),
                  fails(Cmd::G2Kill, pwdTarget(kGuardedKill, kGuarded), st::NoTag)},
                 field},
        Sequence{"KillPasswordRules",
                 {fails(Cmd::G2Kill, pwdTarget(0, kOpen), st::KillPasswordZero),
                  fails(Cmd::G2Kill, pwdTarget(0, kGuarded), st::KillPasswordError),
                  fails(Cmd::G2Kill, pwdTarget(kGuardedKill + 1, kGuarded), st::KillPasswordError),
                  inventory({kOpen, kGuarded, kSealed})},
                 field},
        Sequence{"ProtectThenHiddenAndChecked",
                 {ok(Cmd::G2ReadProtect, pwdTarget(kGuardedPwd, kGuarded)),
                  inventory({kOpen, kSealed}),
                  fails(Cmd::G2Read, words(1, 2, 2, 0, kGuarded), st::NoTag),
                  ok(Cmd::G2CheckReadProtect, {}, {1})},
                 field},
        Sequence{"ProtectNeedsANonZeroPasswordFirst",
                 {fails(Cmd::G2ReadProtect, pwdTarget(0, kUnknown), st::AccessPasswordZero),
                  fails(Cmd::G2ReadProtect, pwdTarget(1, kUnknown), st::NoTag),
                  fails(Cmd::G2ReadProtect, pwdTarget(1, kGuarded), st::AccessPasswordError),
                  fails(Cmd::G2ReadProtectAny, pwdOnly(0), st::AccessPasswordZero),
                  fails(Cmd::G2ReadUnprotect, pwdOnly(0), st::AccessPasswordZero),
                  fails(Cmd::G2SetEas, eas(1, 0, kOpen), st::AccessPasswordZero)},
                 field},
        Sequence{"ProtectAnyTakesTheFirstAnsweringTag",
                 {ok(Cmd::G2ReadProtectAny, pwdOnly(1)), inventory({kGuarded, kSealed}),
                  fails(Cmd::G2ReadProtectAny, pwdOnly(1), st::AccessPasswordError)},
                 field},
        Sequence{"ProtectAnyWithOnlyProtectedTags",
                 {fails(Cmd::G2ReadProtectAny, pwdOnly(1), st::AlreadyProtected)},
                 onlyHidden},
        Sequence{"UnprotectTakesTheFirstProtectedTag",
                 {fails(Cmd::G2ReadUnprotect, pwdOnly(kHiddenPwd + 1), st::AccessPasswordError),
                  ok(Cmd::G2ReadUnprotect, pwdOnly(kHiddenPwd)),
                  inventory({kHidden, kOpen, kGuarded, kSealed}),
                  ok(Cmd::G2CheckReadProtect, {}, {0})},
                 field},
        Sequence{"UnprotectWithOnlyUnprotectedTags",
                 {fails(Cmd::G2ReadUnprotect, pwdOnly(1), st::NotProtected),
                  ok(Cmd::G2CheckReadProtect, {}, {0})},
                 onlyOpen},
        Sequence{"NoTagInTheField",
                 {fails(Cmd::G2ReadProtectAny, pwdOnly(1), st::NoTag),
                  fails(Cmd::G2ReadUnprotect, pwdOnly(1), st::NoTag),
                  fails(Cmd::G2CheckReadProtect, {}, st::NoTag),
                  fails(Cmd::G2CheckEas, {}, st::NoTag)},
                 empty},
        Sequence{"EasSetThenCheckedThenCleared",
                 {fails(Cmd::G2CheckEas, {}, st::NoTag),
                  fails(Cmd::G2SetEas, eas(1, 1, kGuarded), st::AccessPasswordError),
                  ok(Cmd::G2SetEas, eas(1, kGuardedPwd, kGuarded)), ok(Cmd::G2CheckEas, {}),
                  ok(Cmd::G2SetEas, eas(0, kGuardedPwd, kGuarded)),
                  fails(Cmd::G2CheckEas, {}, st::NoTag)},
                 field},
        Sequence{"EasOfReadProtectedTagsSounds", {ok(Cmd::G2CheckEas, {})}, easOnHiddenTags},
        Sequence{"EasOfKilledTagsIsSilent",
                 {fails(Cmd::G2CheckEas, {}, st::NoTag),
                  fails(Cmd::G2SetEas, eas(1, kHiddenPwd, kHidden), st::NoTag)},
                 easOnKilledTagOnly},
        Sequence{"BlockLockThenWritesAndErasesRefused",
                 {ok(Cmd::G2LockUserBlock, blockLock(4, 0, kOpen)),
                  ok(Cmd::G2LockUserBlock, blockLock(4, 0, kOpen)),
                  tagError(Cmd::G2Write, write(3, 5, {1, 2}, 0, kOpen), tagerr::MemoryLocked),
                  tagError(Cmd::G2Erase, words(3, 3, 2, 0, kOpen), tagerr::MemoryLocked),
                  ok(Cmd::G2Write, write(3, 6, {1, 2}, 0, kOpen))},
                 field},
        Sequence{
            "BlockLockRules",
            {fails(Cmd::G2LockUserBlock, blockLock(3, 0, kOpen), st::ParameterError),
             tagError(Cmd::G2LockUserBlock, blockLock(kUserWords, 0, kOpen), tagerr::MemoryOverrun),
             fails(Cmd::G2LockUserBlock, blockLock(0, 0, kGuarded), st::AccessPasswordError),
             fails(Cmd::G2LockUserBlock, blockLock(0, 0, kUnknown), st::NoTag),
             fails(Cmd::G2CheckEas, {0}, st::CommandLengthWrong),
             fails(Cmd::G2CheckReadProtect, {0}, st::CommandLengthWrong),
             fails(Cmd::G2SetEas, eas(2, 1, kOpen), st::ParameterError)},
            field}),
    [](const auto& info) { return info.param.name; });

// Any mix of writes to the EPC bank leaves StoredCRC the CRC of PC and EPC: a receiver running
// the CRC over PC, EPC and StoredCRC ends on the Gen2 residue.
TEST(Gen2EpcBank, StoredCrcFollowsEveryWrite) {
    Gen2Tag tag(kOpen, {}, {});
    const std::vector<std::vector<std::uint16_t>> writes = {
        {0x2000}, {0x1111, 0x2222}, {0xFFFF}, {0x0000}, {0xF800}};
    for (std::size_t i = 0; i < writes.size(); ++i) {
        ASSERT_EQ(tag.write(Bank::Epc, i == 1 ? 2 : 1, writes[i], 0), Access::Ok);
        const auto bank = tag.bankWords(Bank::Epc);
        Bytes check;
        for (std::size_t w = 1; w < 2 + tag.epc().size() / 2; ++w) {
            check.push_back(static_cast<std::uint8_t>(bank[w] >> 8));
            check.push_back(static_cast<std::uint8_t>(bank[w] & 0xFF));
        }
        check.push_back(static_cast<std::uint8_t>(bank[0] >> 8));
        check.push_back(static_cast<std::uint8_t>(bank[0] & 0xFF));
        EXPECT_EQ(static_cast<std::uint16_t>(~gen2Crc16(check)), 0x1D0F) << "write " << i;
        EXPECT_EQ(tag.epc().size(), 2u * (tag.pc() >> 11)) << "write " << i;
    }
    EXPECT_EQ(tag.epc().size(), 62u);
}

} // namespace
} // namespace vq::sim::test
