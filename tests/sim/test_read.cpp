// G2Read through frames: target selection (EPC, mask, first tag), passwords and locks on the
// Reserved bank, bank bounds, hidden tags and parameter checks.
#include "frames.h"

#include <gtest/gtest.h>

namespace vq::sim::test {
namespace {

namespace st = proto::status;
using proto::Cmd;

const Bytes kKilled{0x0A, 0x0A, 0x0A, 0x0A};
const Bytes kHidden{0x0B, 0x0B, 0x0B, 0x0B};
const Bytes kOpen{0x30, 0x08, 0x33, 0xB2, 0xDD, 0xD9, 0x01, 0x40, 0x00, 0x00, 0x00, 0x01};
const Bytes kGuarded{0x30, 0x08, 0x33, 0xB2, 0xDD, 0xD9, 0x01, 0x40, 0x00, 0x00, 0x00, 0x02};
const Bytes kShort{0xAA, 0xBB, 0xCC, 0xDD};
const Bytes kOpenTid{0xE2, 0x80, 0x11, 0x05, 0x20, 0x00, 0x74, 0xA1};

Bytes userPattern() {
    Bytes user(256);
    for (std::size_t i = 0; i < user.size(); ++i) {
        user[i] = static_cast<std::uint8_t>(i);
    }
    return user;
}

// A killed and a read-protected tag first, so that "first tag" has to pass them over.
Population field() {
    Population p;
    p.gen2.emplace_back(kKilled, Bytes{0xE2, 0x00}, Bytes{});
    p.gen2.back().setKilled(true);
    p.gen2.emplace_back(kHidden, Bytes{0xE2, 0x00}, Bytes{});
    p.gen2.back().setReadProtected(true);
    p.gen2.emplace_back(kOpen, kOpenTid, userPattern());
    Gen2Tag guarded(kGuarded, Bytes{0xE2, 0x00}, Bytes{}, 0x0BADF00D, 0x12345678);
    guarded.setLockBits(LockField::Kill, lock::Locked);
    guarded.setLockBits(LockField::Access, lock::PermaLocked);
    p.gen2.push_back(guarded);
    // Zero access password: always secured, so the read lock on its kill password never bites.
    Gen2Tag open(kShort, Bytes{0xE2, 0x00}, Bytes{}, 0x11223344, 0);
    open.setLockBits(LockField::Kill, lock::Locked);
    p.gen2.push_back(open);
    return p;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

struct ReadCase {
    const char* name;
    ReadRequest req;
    std::uint8_t status;
    Bytes data;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Read, Answers) {
    const ReadCase& c = GetParam();
    Reader reader({}, field());
    const auto reply = single(reader, request(Cmd::G2Read, c.req.data(), 0xFF, 5));
    EXPECT_EQ(reply.cmd, 0x21);
    EXPECT_EQ(reply.seq, 5);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.data, c.data);
}

const Bytes kFarEpc{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};

INSTANTIATE_TEST_SUITE_P(
    Selection, Read,
    ::testing::Values(
        ReadCase{
            "TidPaddedToTwelveWords", {2, 0, 12, 0, kOpen}, st::Ok, concat(kOpenTid, Bytes(16, 0))},
        ReadCase{"NoEpcTakesFirstAnsweringTag", {2, 0, 4, 0, {}}, st::Ok, kOpenTid},
        ReadCase{"PcAndEpcOfTagWithUserMemory",
                 {1, 1, 7, 0, kOpen},
                 st::Ok,
                 concat({0x34, 0x00}, kOpen)},
        ReadCase{"PcOfTagWithoutUserMemory", {1, 1, 1, 0, kGuarded}, st::Ok, {0x30, 0x00}},
        ReadCase{"PcOfTwoWordEpc", {1, 1, 1, 0, kShort}, st::Ok, {0x10, 0x00}},
        ReadCase{"MaskOnLastByte", {1, 2, 6, 0, kFarEpc, 1, 11, 1}, st::Ok, kGuarded},
        ReadCase{"MaskOnSharedPrefixTakesFirst", {1, 2, 6, 0, kGuarded, 1, 0, 4}, st::Ok, kOpen},
        ReadCase{"MaskAtOffset", {1, 2, 2, 0, kShort, 1, 2, 2}, st::Ok, kShort},
        ReadCase{"EmptyMaskMatchesAnyTag", {2, 0, 4, 0, kGuarded, 1, 12, 0}, st::Ok, kOpenTid},
        ReadCase{"MaskMatchesNothing", {2, 0, 1, 0, kFarEpc, 1, 0, 12}, st::NoTag, {}},
        ReadCase{"UnknownEpc", {2, 0, 1, 0, kFarEpc}, st::NoTag, {}},
        ReadCase{"EpcPrefixIsNotTheTag", {2, 0, 1, 0, slice(kOpen, 0, 10)}, st::NoTag, {}},
        ReadCase{"KilledTag", {2, 0, 1, 0, kKilled}, st::NoTag, {}},
        ReadCase{"ReadProtectedTag", {2, 0, 1, 0, kHidden}, st::NoTag, {}},
        ReadCase{"ReadProtectedTagByMask", {2, 0, 1, 0, kHidden, 1, 0, 4}, st::NoTag, {}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    PasswordsAndBounds, Read,
    ::testing::Values(
        ReadCase{"OpenPasswords", {0, 0, 4, 0, kOpen}, st::Ok, Bytes(8, 0)},
        ReadCase{"LockedKillPasswordSecured",
                 {0, 0, 2, 0x12345678, kGuarded},
                 st::Ok,
                 {0x0B, 0xAD, 0xF0, 0x0D}},
        ReadCase{"LockedKillPasswordWrongPassword",
                 {0, 0, 2, 0x12345679, kGuarded},
                 st::AccessPasswordError,
                 {}},
        ReadCase{
            "LockedKillPasswordNoPassword", {0, 0, 2, 0, kGuarded}, st::AccessPasswordError, {}},
        ReadCase{"PermalockedAccessPassword",
                 {0, 2, 2, 0x12345678, kGuarded},
                 st::TagError,
                 {proto::tagerr::MemoryLocked}},
        // A read over a secured and a permanently secured password without the secured
        // state: the secured state is asked first.
        ReadCase{"SecuredAndPermalockedPasswordsNoPassword",
                 {0, 0, 4, 0, kGuarded},
                 st::AccessPasswordError,
                 {}},
        ReadCase{"SecuredAndPermalockedPasswordsSecured",
                 {0, 0, 4, 0x12345678, kGuarded},
                 st::TagError,
                 {proto::tagerr::MemoryLocked}},
        ReadCase{"RunIntoPermalockedField",
                 {0, 1, 2, 0x12345678, kGuarded},
                 st::TagError,
                 {proto::tagerr::MemoryLocked}},
        ReadCase{"ZeroAccessPasswordIsAlwaysSecured",
                 {0, 0, 2, 0xDEADBEEF, kShort},
                 st::Ok,
                 {0x11, 0x22, 0x33, 0x44}},
        ReadCase{"LongestReadEndsOnLastWord",
                 {3, 8, 120, 0, kOpen},
                 st::Ok,
                 slice(userPattern(), 16, 256)},
        ReadCase{"UserOneWordPastEnd",
                 {3, 9, 120, 0, kOpen},
                 st::TagError,
                 {proto::tagerr::MemoryOverrun}},
        ReadCase{"TidPastTwelveWords",
                 {2, 10, 3, 0, kOpen},
                 st::TagError,
                 {proto::tagerr::MemoryOverrun}},
        ReadCase{"ReservedPastAccessPassword",
                 {0, 4, 1, 0, kOpen},
                 st::TagError,
                 {proto::tagerr::MemoryOverrun}},
        ReadCase{
            "NoUserMemory", {3, 0, 1, 0, kGuarded}, st::TagError, {proto::tagerr::MemoryOverrun}},
        ReadCase{"PointerFarPastBank",
                 {2, 200, 1, 0, kOpen},
                 st::TagError,
                 {proto::tagerr::MemoryOverrun}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Parameters, Read,
    ::testing::Values(
        ReadCase{"CountZero", {2, 0, 0, 0, kOpen}, st::ParameterError, {}},
        ReadCase{"Count121", {3, 0, 121, 0, kOpen}, st::ParameterError, {}},
        ReadCase{"Bank4", {4, 0, 1, 0, kOpen}, st::ParameterError, {}},
        ReadCase{"MaskFlag2", {2, 0, 1, 0, kOpen, 2}, st::ParameterError, {}},
        ReadCase{"MaskPastEpc", {2, 0, 1, 0, kOpen, 1, 10, 3}, st::ParameterError, {}},
        ReadCase{"MaskWithoutEpc", {2, 0, 1, 0, {}, 1, 0, 1}, st::ParameterError, {}},
        ReadCase{"Epc63Bytes", {2, 0, 1, 0, Bytes(63, 0x30)}, st::ParameterError, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ReadLength, DataThatDisagreesWithItsEpcLengthIsALengthError) {
    Reader reader({}, field());
    const Bytes good = ReadRequest{2, 0, 1, 0, kOpen}.data();
    const std::vector<Bytes> bad = {
        {},
        slice(good, 0, 7),               // stops before the EPC length
        slice(good, 0, good.size() - 1), // mask length missing
        concat(good, {0x00}),            // one byte too many
    };
    for (const Bytes& data : bad) {
        const auto reply = single(reader, request(Cmd::G2Read, data));
        EXPECT_EQ(reply.status, st::CommandLengthWrong) << data.size() << " bytes";
        EXPECT_TRUE(reply.data.empty());
    }
    EXPECT_EQ(single(reader, request(Cmd::G2Read, good)).status, st::Ok);
}

} // namespace
} // namespace vq::sim::test
