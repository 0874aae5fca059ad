/*
 * Checks the recording driver fake by calling the driver's C functions directly and comparing
 * results, out-parameters and the call log. Scripts, defaults and log are shared by all tests
 * through free functions, so the fixture clears them before each test. Within a test, replies must
 * be queued before the driver call that consumes them, and the log is read afterwards.
 */
#include "tests/fake_driver/fake_driver.h"

#include "driver/UHFReader_DLL_Head.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using vq::fake::Bytes;
using vq::fake::Reply;

class FakeDriver : public ::testing::Test {
protected:
    void SetUp() override { vq::fake::reset(); }
};

TEST_F(FakeDriver, RepliesAreUsedInOrderThenTheDefaults) {
    vq::fake::script("CloseSpecComPort", 0x30);
    vq::fake::script("CloseSpecComPort", 0x00);
    vq::fake::setDefaultResult(0x37);
    vq::fake::setDefaultResult("CheckEASAlarm_G2", 0xFB);
    EXPECT_EQ(vq::fake::pending("CloseSpecComPort"), 2u);

    // Two queued replies serve the first two calls. The third finds the queue empty and gets the
    // overall default 0x37, while CheckEASAlarm_G2 gets its own default 0xFB instead.
    EXPECT_EQ(CloseSpecComPort(3), 0x30);
    EXPECT_EQ(CloseSpecComPort(4), 0x00);
    EXPECT_EQ(CloseSpecComPort(5), 0x37);
    std::uint8_t adr = 0;
    std::int32_t err = -1;
    EXPECT_EQ(CheckEASAlarm_G2(&adr, &err, 3), 0xFB);

    const auto closes = vq::fake::calls("CloseSpecComPort");
    ASSERT_EQ(closes.size(), 3u);
    EXPECT_EQ(closes[1].arg("port"), 4);
    EXPECT_EQ(vq::fake::callNames(),
              (std::vector<std::string>{"CloseSpecComPort", "CloseSpecComPort", "CloseSpecComPort",
                                        "CheckEASAlarm_G2"}));
    EXPECT_THROW(closes[0].arg("handle"), std::out_of_range);

    vq::fake::reset();
    EXPECT_TRUE(vq::fake::calls().empty());
    EXPECT_EQ(CloseSpecComPort(3), 0); // the defaults are gone as well
}

TEST_F(FakeDriver, RecordsInputsByValueAndWritesOnlyScriptedOutputs) {
    std::uint8_t adr = 0xFF;
    std::array<std::uint8_t, 12> epc{0x30, 0x08, 0x33, 0xB2, 0xDD, 0xD9,
                                     0x01, 0x40, 0x00, 0x00, 0x00, 0x01};
    std::array<std::uint8_t, 4> pwd{0x12, 0x34, 0x56, 0x78};
    std::array<std::uint8_t, 321> data;
    data.fill(0xEE);
    std::int32_t err = -1;
    Bytes answer(40, 0xAB); // more than two words' worth: cut to 2 * num
    vq::fake::script("ReadCard_G2", Reply{0}.set("comAdr", 0x00).fill("data", answer));

    EXPECT_EQ(ReadCard_G2(&adr, epc.data(), 2, 0, 2, pwd.data(), 0, 0, 0, data.data(), 12, &err, 7),
              0);
    epc[0] = 0; // the record is a copy
    EXPECT_EQ(adr, 0x00);
    EXPECT_EQ(err, -1); // not scripted: left as the caller set it
    // num is 2 words, so 4 of the 40 scripted bytes arrive: data[3] is the last one written and
    // data[4] keeps its 0xEE fill.
    EXPECT_EQ(data[3], 0xAB);
    EXPECT_EQ(data[4], 0xEE);

    const auto& c = vq::fake::calls().at(0);
    // The log holds the value on entry, 0xFF, although the reply has since set adr to 0x00.
    EXPECT_EQ(c.arg("comAdr"), 0xFF);
    EXPECT_EQ(c.bytes("epc").size(), 12u);
    EXPECT_EQ(c.bytes("epc")[0], 0x30);
    EXPECT_EQ(c.bytes("password"), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(c.arg("mem"), 2);
    EXPECT_EQ(c.arg("num"), 2);
    EXPECT_EQ(c.arg("errorCode"), -1);
    EXPECT_EQ(c.arg("frmHandle"), 7);
}

TEST_F(FakeDriver, ActionRunsInsideTheCallBeforeOutputsAreWritten) {
    std::int32_t handle = -1;
    // Starts at 0, not -1, so that reading -1 later proves the action ran.
    std::int32_t seenInside = 0;
    vq::fake::script("OpenComPort", Reply{0}.set("frmHandle", 3).whileRunning([&] {
        seenInside = handle;
        CloseSpecComPort(9); // a nested call is logged after the outer one
    }));
    std::uint8_t adr = 0xFF;
    EXPECT_EQ(OpenComPort(3, &adr, 5, &handle), 0);
    EXPECT_EQ(seenInside, -1);
    EXPECT_EQ(handle, 3);
    EXPECT_EQ(vq::fake::callNames(), (std::vector<std::string>{"OpenComPort", "CloseSpecComPort"}));
}

} // namespace
