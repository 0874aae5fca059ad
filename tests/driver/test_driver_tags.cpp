// The tag operations of the driver against the simulator over a real pty: each operation's main
// path with its effect seen through another operation, and each result code it can bring.
#include "UHFReader_DLL_Head.h"
#include "driver_fixtures.h"
#include "protocol/hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

using vq::test::lastError;
using Bytes = std::vector<std::uint8_t>;

namespace {

// value() throws on malformed text. The constants below are built with it before main runs, so a
// typing error there ends the program before any test starts.
Bytes hex(const std::string& text) {
    return vq::proto::parseHex(text).value();
}

// Two Gen2 tags in field order: A with zero passwords and 128 words of user memory, B with an
// access and a kill password and 4 words of user memory; two 6B tags with known memory.
const char* kScenario = R"({
  "reader": {"address": 5},
  "gen2": [
    {"epc": "300833B2DDD9014000000001", "tid": "E2801105200074A1B2C3D4E5",
     "user": "__USER_A__"},
    {"epc": "3034257BF400B7800004CB2F", "tid": "E2003412013A02000D5E6F71",
     "user": "0011223344556677", "access_password": "11223344", "kill_password": "87654321"}
  ],
  "iso6b": [
    {"id": "E004010012345678", "memory": "E004010012345678A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"},
    {"id": "E004010087654321", "memory": "E004010087654321B0B1B2B3"}
  ]
})";

// These constants repeat the EPCs, passwords and IDs of kScenario and have to be changed together
// with it.
const Bytes kEpcA = hex("300833B2DDD9014000000001");
const Bytes kEpcB = hex("3034257BF400B7800004CB2F");
const std::array<std::uint8_t, 4> kZero{};
const std::array<std::uint8_t, 4> kAccessB{0x11, 0x22, 0x33, 0x44};
const std::array<std::uint8_t, 4> kKillB{0x87, 0x65, 0x43, 0x21};
// Matches neither of B's passwords. Against A, whose access password is zero, it works like any
// other password, and some tests below rely on that.
const std::array<std::uint8_t, 4> kWrong{0x01, 0x02, 0x03, 0x04};
const Bytes kId1 = hex("E004010012345678");
const Bytes kId2 = hex("E004010087654321");

// Lock areas and levels as the Gen2 Lock command names them.
enum Area : std::uint8_t { KillPwd = 0, AccessPwd = 1, EpcBank = 2, TidBank = 3, UserBank = 4 };
// Unscoped with a fixed underlying type, so that the names convert by themselves to the
// std::uint8_t parameters of lock().
enum Level : std::uint8_t { Open = 0, PermaOpen = 1, Secured = 2, PermaSecured = 3 };

// Each test gets a simulator of its own through SetUp, so writes, locks and kills do not carry
// over to the next test. The helpers copy their EPC and password arguments because the driver
// takes pointers to non-const data; this keeps the shared constants out of its reach.
class TagOps : public vq::test::SimTest {
protected:
    void SetUp() override {
        std::string scenario = kScenario;
        // The placeholder is 10 characters long and gives way to 512 hex digits: 256 bytes or 128
        // words. The option --fixed-order keeps A ahead of B, which every test that speaks of the
        // first tag in the field depends on.
        scenario.replace(scenario.find("__USER_A__"), 10, std::string(512, '0'));
        startSim(scenario, {"--fixed-order"});
    }

    // Result and tag error of one call; err starts at -1 for every call.
    struct Outcome {
        std::int32_t result;
        std::int32_t err;
        // Lets one EXPECT_EQ compare the result and the tag error together, so a right result with
        // a wrong tag error still fails.
        bool operator==(const Outcome&) const = default;
    };
    // Gives GoogleTest readable output for a mismatch. Argument-dependent lookup finds this friend
    // because Outcome is nested in TagOps, so the operator has to stay in this class.
    friend std::ostream& operator<<(std::ostream& os, const Outcome& o) {
        return os << "result " << o.result << " tag error " << o.err;
    }

    // ptr and words count 16-bit words, while the EPC length passed to the driver counts bytes.
    // The EPC alone selects the tag; the three zeros switch the mask off.
    Outcome read(const Bytes& epc, std::uint8_t bank, std::uint8_t ptr, std::uint8_t words,
                 Bytes& out, const std::array<std::uint8_t, 4>& pwd = kZero) {
        std::int32_t err = -1;
        Bytes e = epc;
        Bytes p(pwd.begin(), pwd.end());
        // Two bytes per word, cleared first, so data from an earlier call with the same buffer
        // cannot pass for a fresh answer.
        out.assign(2 * std::size_t{words}, 0);
        const std::int32_t r =
            ReadCard_G2(&adr_, e.data(), bank, ptr, words, p.data(), 0, 0, 0, out.data(),
                        static_cast<std::uint8_t>(e.size()), &err, handle_);
        return {r, err};
    }
    // Reports a failed read but does not stop the test: the caller then compares a buffer that may
    // still be all zeros and adds a second failure.
    Bytes readOk(const Bytes& epc, std::uint8_t bank, std::uint8_t ptr, std::uint8_t words) {
        Bytes out;
        EXPECT_EQ(read(epc, bank, ptr, words, out), (Outcome{0, -1})) << lastError();
        return out;
    }
    // The driver wants the data length in bytes, so two words go out with n = 4. The length must
    // fit in one byte; the largest write here, 120 words, gives 240.
    Outcome write(const Bytes& epc, std::uint8_t bank, std::uint8_t ptr, Bytes data,
                  const std::array<std::uint8_t, 4>& pwd = kZero, bool block = false) {
        std::int32_t err = -1;
        Bytes e = epc;
        Bytes p(pwd.begin(), pwd.end());
        const auto n = static_cast<std::uint8_t>(data.size());
        const auto len = static_cast<std::uint8_t>(e.size());
        const std::int32_t r = block ? WriteBlock_G2(&adr_, e.data(), bank, ptr, n, data.data(),
                                                     p.data(), 0, 0, 0, 0, len, &err, handle_)
                                     : WriteCard_G2(&adr_, e.data(), bank, ptr, n, data.data(),
                                                    p.data(), 0, 0, 0, 0, len, &err, handle_);
        return {r, err};
    }
    Outcome lock(const Bytes& epc, std::uint8_t area, std::uint8_t level,
                 const std::array<std::uint8_t, 4>& pwd) {
        std::int32_t err = -1;
        Bytes e = epc;
        Bytes p(pwd.begin(), pwd.end());
        const std::int32_t r =
            SetCardProtect_G2(&adr_, e.data(), area, level, p.data(), 0, 0, 0,
                              static_cast<std::uint8_t>(e.size()), &err, handle_);
        return {r, err};
    }
    std::set<std::string> inventory() {
        Bytes list(5001);
        std::int32_t total = 0, count = 0;
        const std::int32_t r = Inventory_G2(&adr_, list.data(), &total, &count, handle_);
        // 0xFB is accepted too, because a field in which no tag answers is a valid state here.
        // count is then 0 and the caller gets an empty set.
        EXPECT_TRUE(r == 0x01 || r == 0xFB) << r << " " << lastError();
        std::set<std::string> epcs;
        // The loop is bounded by the record count. pos jumps over the length byte and the EPC, so
        // records of different lengths work: a 6-byte EPC moves it by 7, a 12-byte one by 13.
        for (std::int32_t pos = 0, i = 0; i < count; ++i) {
            const int len = list[static_cast<std::size_t>(pos)];
            epcs.insert(vq::proto::toHex(std::span(list.data() + pos + 1, len)));
            pos += 1 + len;
        }
        return epcs;
    }
    using Pwd = std::array<std::uint8_t, 4>;
    // For the two functions that take a password but no EPC and so act on a tag the field order
    // decides. Their refusals come in the result alone, which is why err must stay -1.
    std::int32_t passwordCall(std::int32_t (*f)(std::uint8_t*, std::uint8_t*, std::int32_t*,
                                                std::int32_t),
                              const Pwd& pwd) {
        std::int32_t err = -1;
        Pwd p = pwd;
        const std::int32_t r = f(&adr_, p.data(), &err, handle_);
        EXPECT_EQ(err, -1);
        return r;
    }
    // The counterpart of passwordCall for functions that name the tag by its EPC, here with the
    // mask switched off. Again every refusal must show in the result and leave err alone.
    std::int32_t targetedPwdCall(std::int32_t (*f)(std::uint8_t*, std::uint8_t*, std::uint8_t*,
                                                   std::uint8_t, std::uint8_t, std::uint8_t,
                                                   std::uint8_t, std::int32_t*, std::int32_t),
                                 const Bytes& epc, const Pwd& pwd) {
        std::int32_t err = -1;
        Bytes e = epc;
        Pwd p = pwd;
        const std::int32_t r = f(&adr_, e.data(), p.data(), 0, 0, 0,
                                 static_cast<std::uint8_t>(e.size()), &err, handle_);
        EXPECT_EQ(err, -1);
        return r;
    }
    std::int32_t checkProtected(std::uint8_t& state) {
        std::int32_t err = -1;
        // Neither 0 nor 1, so a call that reports success without filling in the state is noticed.
        state = 0xAA;
        return CheckReadProtected_G2(&adr_, &state, &err, handle_);
    }
    std::int32_t setEas(const Bytes& epc, std::uint8_t on, const Pwd& pwd) {
        std::int32_t err = -1;
        Bytes e = epc;
        Pwd p = pwd;
        return SetEASAlarm_G2(&adr_, e.data(), p.data(), 0, 0, 0, on,
                              static_cast<std::uint8_t>(e.size()), &err, handle_);
    }
    // Names no tag: 0 means that some tag in the field sounded the alarm, 0xFB that none did.
    std::int32_t checkEas() {
        std::int32_t err = -1;
        return CheckEASAlarm_G2(&adr_, &err, handle_);
    }
};

TEST_F(TagOps, WritesAndErasesAreReadBack) {
    for (bool block : {false, true}) {
        SCOPED_TRACE(block ? "WriteBlock_G2" : "WriteCard_G2");
        // The two rounds write different words to the same place, so the second cannot pass on
        // what the first left there.
        const Bytes words = block ? hex("C0FFEE01") : hex("BEEF0102");
        ASSERT_EQ(write(kEpcA, 3, 4, words, kZero, block), (Outcome{0, -1})) << lastError();
        EXPECT_EQ(readOk(kEpcA, 3, 4, 2), words);
    }
    // 120 words go out in several requests and all arrive, in order.
    Bytes many(240);
    // Gives the bytes 1 to 240, all different and none zero. A request that is lost, repeated or
    // put in the wrong place therefore changes the comparison.
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<std::uint8_t>(i + 1);
    }
    ASSERT_EQ(write(kEpcA, 3, 0, many, kZero, true), (Outcome{0, -1})) << lastError();
    EXPECT_EQ(readOk(kEpcA, 3, 0, 120), many);

    std::int32_t err = -1;
    Bytes epc = kEpcA;
    Pwd pwd = kZero;
    ASSERT_EQ(EraseCard_G2(&adr_, epc.data(), 3, 1, 2, pwd.data(), 0, 0, 0, 12, &err, handle_), 0)
        << lastError();
    // Erasing two words from word 1 clears bytes 2 to 5, which held 3, 4, 5 and 6; the words on
    // either side must survive.
    EXPECT_EQ(readOk(kEpcA, 3, 0, 4), (Bytes{1, 2, 0, 0, 0, 0, 7, 8}));

    // Reserved-bank writes change the passwords: B's access password is now needed to lock.
    ASSERT_EQ(write(kEpcA, 0, 2, hex("0000BEEF")), (Outcome{0, -1}));
    // The access password sits in words 2 and 3 of bank 0, so the tag kEpcA now has 00 00 BE EF.
    // The zero password that worked for it before is refused with 0x05.
    EXPECT_EQ(lock(kEpcA, UserBank, Secured, kZero).result, 0x05);
    EXPECT_EQ(lock(kEpcA, UserBank, Secured, {0, 0, 0xBE, 0xEF}).result, 0) << lastError();
}

TEST_F(TagOps, WriteAndEraseRefusals) {
    Bytes out;
    // The calls run in the order listed while the array is being built, before the first
    // comparison. For the first entry, B has words 0 to 3, so two words from word 3 reach one word
    // past the end. The check after the loop shows that not even word 3 was written.
    const struct {
        const char* what;
        Outcome got;
        Outcome want;
    } cases[] = {
        {"past the user bank", write(kEpcB, 3, 3, hex("00000000")), {0xFC, 0x03}},
        {"into the TID bank", write(kEpcA, 2, 0, hex("0000")), {0xFC, 0x04}},
        {"to no such tag", write(hex("300833B2DDD9014000000009"), 3, 0, hex("0000")), {0xFB, -1}},
        {"read past the TID bank", read(kEpcA, 2, 200, 4, out), {0xFC, 0x03}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    // B's user memory is untouched by the refused write.
    EXPECT_EQ(readOk(kEpcB, 3, 0, 4), hex("0011223344556677"));
}

TEST_F(TagOps, LocksHoldAgainstWritesAndReads) {
    // Without B's access password the tag is not secured.
    EXPECT_EQ(lock(kEpcB, UserBank, Secured, kWrong), (Outcome{0x05, -1}));
    ASSERT_EQ(lock(kEpcB, UserBank, Secured, kAccessB), (Outcome{0, -1})) << lastError();
    // The lock asks for the password on writes: the wrong one fails with 0x05 and the right one
    // stores the AAAA that the later read looks for.
    EXPECT_EQ(write(kEpcB, 3, 0, hex("AAAA"), kWrong).result, 0x05);
    EXPECT_EQ(write(kEpcB, 3, 0, hex("AAAA"), kAccessB), (Outcome{0, -1}));

    // Permanently locked against writing: no password helps, and the lock cannot change back,
    // though setting the same bits again succeeds.
    ASSERT_EQ(lock(kEpcB, UserBank, PermaSecured, kAccessB), (Outcome{0, -1}));
    // With the right password the refusal comes from the tag itself: result 0xFC with tag error
    // 0x04, not the 0x05 of a wrong password.
    EXPECT_EQ(write(kEpcB, 3, 0, hex("BBBB"), kAccessB), (Outcome{0xFC, 0x04}));
    EXPECT_EQ(lock(kEpcB, UserBank, Open, kAccessB), (Outcome{0xFC, 0x04}));
    EXPECT_EQ(lock(kEpcB, UserBank, PermaSecured, kAccessB), (Outcome{0, -1}));
    // Still the value written before the permanent lock. readOk uses the zero password, so this
    // also shows that a write lock on the user bank leaves reading open.
    EXPECT_EQ(readOk(kEpcB, 3, 0, 1), hex("AAAA"));

    // A read-locked access password is read only in the secured state.
    ASSERT_EQ(lock(kEpcB, AccessPwd, Secured, kAccessB), (Outcome{0, -1}));
    Bytes out;
    EXPECT_EQ(read(kEpcB, 0, 2, 2, out, kWrong).result, 0x05);
    EXPECT_EQ(read(kEpcB, 0, 2, 2, out, kAccessB), (Outcome{0, -1}));
    EXPECT_EQ(out, hex("11223344"));
}

TEST_F(TagOps, KillRemovesTheTagForGood) {
    std::int32_t err = -1;
    // err is shared by all the kill calls and is not reset between them, so the single check at
    // the end covers every one: none of them may store a tag error.
    auto kill = [&](const Bytes& epc, Pwd pwd) {
        Bytes e = epc;
        return DestroyCard_G2(&adr_, e.data(), pwd.data(), 0, 0, 0, 12, &err, handle_);
    };
    // The password offered equals the one on the tag and the kill still fails: a tag with a zero
    // kill password cannot be killed. A wrong password gives 0x09 instead, and the inventory after
    // both refusals still finds two tags.
    EXPECT_EQ(kill(kEpcA, kZero), 0x0A) << "A's kill password is zero";
    EXPECT_EQ(kill(kEpcB, kWrong), 0x09);
    EXPECT_EQ(inventory().size(), 2u);
    ASSERT_EQ(kill(kEpcB, kKillB), 0) << lastError();
    EXPECT_EQ(inventory(), std::set<std::string>{vq::proto::toHex(kEpcA)});
    Bytes out;
    EXPECT_EQ(read(kEpcB, 2, 0, 6, out), (Outcome{0xFB, -1}));
    EXPECT_EQ(kill(kEpcB, kKillB), 0xFB);
    EXPECT_EQ(err, -1);
}

TEST_F(TagOps, EpcWriteGoesToTheFirstTagInTheField) {
    // Six bytes where the old EPC had twelve, so the write has to change the length bits in the PC
    // word as well as the EPC itself. WriteEPC_G2 is given no EPC to select a tag; A changes
    // because it comes first in the field.
    Bytes newEpc = hex("AABBCCDDEEFF");
    Pwd pwd = kZero;
    std::int32_t err = -1;
    ASSERT_EQ(WriteEPC_G2(&adr_, pwd.data(), newEpc.data(), 6, &err, handle_), 0) << lastError();
    EXPECT_EQ(inventory(), (std::set<std::string>{"AABBCCDDEEFF", vq::proto::toHex(kEpcB)}));
    // The PC's length bits follow the new EPC: three words (0x1800), beside the user memory
    // indicator of a tag with user memory (0x0400).
    EXPECT_EQ(readOk(newEpc, 1, 1, 4), hex("1C00AABBCCDDEEFF"));
}

TEST_F(TagOps, ReadProtection) {
    std::uint8_t state = 0;
    // A zero password is refused with 0x0C whichever tag is meant, even A, whose own access
    // password is zero. A nonzero password that is wrong for the tag gives 0x05.
    EXPECT_EQ(targetedPwdCall(SetReadProtect_G2, kEpcA, kZero), 0x0C);
    EXPECT_EQ(targetedPwdCall(SetReadProtect_G2, kEpcB, kWrong), 0x05);
    ASSERT_EQ(checkProtected(state), 0);
    EXPECT_EQ(state, 0) << "A, the first tag in the field, is not protected";
    // Nothing is protected yet, so there is no tag to release and the result is 0x0E; 0x05 would
    // mean that a protected tag turned the password down.
    EXPECT_EQ(passwordCall(RemoveReadProtect_G2, kWrong), 0x0E);

    ASSERT_EQ(targetedPwdCall(SetReadProtect_G2, kEpcA, kWrong), 0) << lastError();
    ASSERT_EQ(checkProtected(state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(inventory(), std::set<std::string>{vq::proto::toHex(kEpcB)});
    Bytes out;
    EXPECT_EQ(read(kEpcA, 2, 0, 6, out).result, 0xFB) << "a protected tag answers no command";

    // Protect without EPC takes the first tag that answers: B, with its password.
    EXPECT_EQ(passwordCall(SetMultiReadProtect_G2, kZero), 0x0C);
    EXPECT_EQ(passwordCall(SetMultiReadProtect_G2, kWrong), 0x05);
    ASSERT_EQ(passwordCall(SetMultiReadProtect_G2, kAccessB), 0) << lastError();
    EXPECT_TRUE(inventory().empty());
    // With both tags protected there is none left to take the command, and the result is 0x0D even
    // with a correct password.
    EXPECT_EQ(passwordCall(SetMultiReadProtect_G2, kAccessB), 0x0D);

    // Removing takes the first protected tag: A (access password zero: any password secures it).
    ASSERT_EQ(passwordCall(RemoveReadProtect_G2, kWrong), 0) << lastError();
    EXPECT_EQ(inventory(), std::set<std::string>{vq::proto::toHex(kEpcA)});
    // A was released just before, so B is now the first protected tag and the call that worked for
    // A fails on it.
    EXPECT_EQ(passwordCall(RemoveReadProtect_G2, kWrong), 0x05) << "B needs its own password";
    ASSERT_EQ(passwordCall(RemoveReadProtect_G2, kAccessB), 0);
    EXPECT_EQ(inventory().size(), 2u);
}

TEST_F(TagOps, EasAlarm) {
    EXPECT_EQ(checkEas(), 0xFB);
    EXPECT_EQ(setEas(kEpcB, 1, kZero), 0x0C);
    EXPECT_EQ(setEas(kEpcB, 1, kWrong), 0x05);
    ASSERT_EQ(setEas(kEpcB, 1, kAccessB), 0) << lastError();
    EXPECT_EQ(checkEas(), 0);
    // A protected tag still sounds the alarm.
    ASSERT_EQ(targetedPwdCall(SetReadProtect_G2, kEpcB, kAccessB), 0);
    EXPECT_EQ(checkEas(), 0);
    // The protection has to go first: a protected tag answers no command, so switching its alarm
    // off would not reach it.
    ASSERT_EQ(passwordCall(RemoveReadProtect_G2, kAccessB), 0);
    ASSERT_EQ(setEas(kEpcB, 0, kAccessB), 0);
    EXPECT_EQ(checkEas(), 0xFB);
}

TEST_F(TagOps, UserBlockLock) {
    // word may be any word of the user bank, but the lock covers a pair: locking at word 2
    // protects words 2 and 3 and leaves word 1 writable. err is set back for each call, so a value
    // seen afterwards comes from that call.
    auto lockBlock = [&](const Bytes& epc, std::uint8_t word, Pwd pwd, std::int32_t& err) {
        Bytes e = epc;
        err = -1;
        return LockUserBlock_G2(&adr_, e.data(), pwd.data(), 0, 0, 0, word, 12, &err, handle_);
    };
    std::int32_t err = -1;
    EXPECT_EQ(lockBlock(kEpcB, 2, kWrong, err), 0x05);
    ASSERT_EQ(lockBlock(kEpcB, 2, kAccessB, err), 0) << lastError();
    EXPECT_EQ(lockBlock(kEpcB, 2, kAccessB, err), 0) << "locking again succeeds";
    EXPECT_EQ(write(kEpcB, 3, 3, hex("FFFF"), kAccessB), (Outcome{0xFC, 0x04}));
    EXPECT_EQ(write(kEpcB, 3, 1, hex("FFFFFFFF"), kAccessB), (Outcome{0xFC, 0x04}))
        << "a run that touches the block";
    EXPECT_EQ(write(kEpcB, 3, 1, hex("FFFF"), kAccessB), (Outcome{0, -1}));
    Bytes e = kEpcB;
    Pwd pwd = kAccessB;
    err = -1;
    EXPECT_EQ(EraseCard_G2(&adr_, e.data(), 3, 2, 1, pwd.data(), 0, 0, 0, 12, &err, handle_), 0xFC);
    EXPECT_EQ(err, 0x04);
    // Only word 1 changed, through the one write that stayed clear of the locked pair. The refused
    // writes and the refused erase left 4455 and 6677 as they were.
    EXPECT_EQ(readOk(kEpcB, 3, 0, 4), hex("0011FFFF44556677"));
    // B has four words, 0 to 3, so word 4 is the first one outside.
    EXPECT_EQ(lockBlock(kEpcB, 4, kAccessB, err), 0xFC);
    EXPECT_EQ(err, 0x03) << "block past the user memory";
}

TEST_F(TagOps, Iso6bInventoriesReadWriteAndLocks) {
    Bytes id(8);
    ASSERT_EQ(Inventory_6B(&adr_, id.data(), handle_), 0) << lastError();
    EXPECT_EQ(id, kId1);

    // Query by condition: byte 8 of the memory (A0 and B0).
    auto query = [&](std::uint8_t condition, std::uint8_t value, std::int32_t& count) {
        std::uint8_t content[8] = {value};
        Bytes list(5001);
        count = -1;
        const std::int32_t r =
            inventory2_6B(&adr_, condition, 8, 0x80, content, list.data(), &count, handle_);
        // The answer is a plain run of 8-byte IDs without length bytes, so count gives its size.
        // max turns a count still at -1 into an empty list; cast directly, it would ask for an
        // enormous one.
        list.resize(static_cast<std::size_t>(std::max(count, 0)) * 8);
        return std::make_pair(r, list);
    };
    std::int32_t count = 0;
    EXPECT_EQ(query(0, 0xA0, count), std::make_pair(0x15, kId1));
    EXPECT_EQ(query(1, 0xA0, count), std::make_pair(0x15, kId2));
    Bytes both = kId1;
    both.insert(both.end(), kId2.begin(), kId2.end());
    EXPECT_EQ(query(2, 0x9F, count), std::make_pair(0x15, both));
    EXPECT_EQ(query(3, 0xA0, count).first, 0xFB);
    EXPECT_EQ(count, 0);

    auto read6b = [&](const Bytes& tag, std::int32_t at, std::uint8_t n, Bytes& out) {
        Bytes t = tag;
        std::int32_t err = -1;
        out.assign(n, 0);
        return ReadCard_6B(&adr_, t.data(), at, n, out.data(), &err, handle_);
    };
    Bytes out;
    ASSERT_EQ(read6b(kId1, 0, 12, out), 0) << lastError();
    // 6B memory is addressed in bytes and starts with the tag's own ID: eight ID bytes, then A0 to
    // A3.
    EXPECT_EQ(out, hex("E004010012345678A0A1A2A3"));
    EXPECT_EQ(read6b(kId2, 0, 0, out), 0) << "no bytes asked, none read";
    // This tag has 12 bytes, and four bytes from address 10 would end at 14.
    EXPECT_EQ(read6b(kId2, 10, 4, out), 0xFF) << "past the tag's memory";
    EXPECT_EQ(read6b(hex("E004010000000000"), 0, 1, out), 0xFB);

    auto write6b = [&](std::int32_t at, const Bytes& data, std::int32_t& written) {
        Bytes t = kId1;
        Bytes d = data;
        std::int32_t err = -1;
        // Starts at -1 so that the number of bytes written is known to come from the driver, after
        // a failed write as well as after a good one.
        written = -1;
        return WriteCard_6B(&adr_, t.data(), at, d.data(), static_cast<std::uint8_t>(d.size()),
                            &written, &err, handle_);
    };
    std::int32_t written = 0;
    ASSERT_EQ(write6b(10, hex("0102"), written), 0) << lastError();
    EXPECT_EQ(written, 2);
    ASSERT_EQ(read6b(kId1, 8, 4, out), 0);
    // The write at address 10 replaced A2 and A3; the two bytes before it are unchanged.
    EXPECT_EQ(out, hex("A0A10102"));

    auto lock6b = [&](std::int32_t at) {
        Bytes t = kId1;
        std::int32_t err = -1;
        return LockByte_6B(&adr_, t.data(), at, &err, handle_);
    };
    auto locked = [&](std::int32_t at, std::uint8_t& state) {
        Bytes t = kId1;
        std::int32_t err = -1;
        state = 0xAA;
        return CheckLock_6B(&adr_, t.data(), at, &state, &err, handle_);
    };
    std::uint8_t state = 0;
    ASSERT_EQ(locked(13, state), 0);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(lock6b(13), 0) << lastError();
    ASSERT_EQ(locked(13, state), 0);
    EXPECT_EQ(state, 1);
    // Unlike LockUserBlock_G2, locking a 6B byte a second time is reported as an error, 0x12.
    EXPECT_EQ(lock6b(13), 0x12);
    EXPECT_EQ(lock6b(0), 0x12) << "the ID bytes are locked from the start";
    EXPECT_EQ(lock6b(30), 0x11) << "past the tag's 24 bytes";
    EXPECT_EQ(locked(30, state), 0xFF);

    // A write over the locked byte stops there and says how far it got.
    EXPECT_EQ(write6b(11, hex("AABBCCDD"), written), 0x10);
    EXPECT_EQ(written, 2);
    ASSERT_EQ(read6b(kId1, 11, 3, out), 0);
    // Address 13 was locked above. The write from 11 stores AA and BB, stops at 13 with two bytes
    // counted, and leaves the A5 there.
    EXPECT_EQ(out, hex("AABBA5"));
    // Three bytes from address 22 would end at 25, one more than the tag has.
    EXPECT_EQ(write6b(22, hex("000000"), written), 0xFF) << "past the tag's memory";
}

// Uses SimTest directly, without a SetUp that starts a simulator, because the test builds its own
// scenario first.
class ManyIso6bTags : public vq::test::SimTest {};

TEST_F(ManyIso6bTags, ConditionQuerySpansSeveralFrames) {
    std::string scenario = R"({"reader": {"address": 5}, "gen2": [], "iso6b": [)";
    for (int i = 0; i < 100; ++i) {
        // Eight fixed hex digits, eight for the number and the terminating zero. Numbers up to 99
        // fit in the last ID byte, which the final loop relies on.
        char id[17];
        std::snprintf(id, sizeof id, "E0040100%08X", i);
        scenario += std::string(i ? "," : "") + R"({"id": ")" + id + R"("})";
    }
    scenario += "]}";
    startSim(scenario);
    std::uint8_t content[8] = {0xE0, 0x04};
    // 100 tags take 800 bytes of this.
    Bytes list(5001);
    std::int32_t count = 0;
    // Every tag: the first two ID bytes equal E0 04.
    ASSERT_EQ(inventory2_6B(&adr_, 0, 0, 0xC0, content, list.data(), &count, handle_), 0x15)
        << lastError();
    ASSERT_EQ(count, 100);
    for (int i = 0; i < 100; ++i) {
        // Byte 7 of record i is the number the ID was made from. A tag that is lost, repeated or
        // out of order where one frame ends and the next begins would shift the numbers.
        EXPECT_EQ(list[static_cast<std::size_t>(8 * i + 7)], i);
    }
}

} // namespace
