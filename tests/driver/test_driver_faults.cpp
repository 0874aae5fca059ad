// The driver against a reader played byte for byte by the test on a real pty: what it does
// with broken, stale, short, oversized and vanishing answers, and what it refuses to send.
#include "UHFReader_DLL_Head.h"
#include "api_calls.h"
#include "driver_fixtures.h"
#include "protocol/messages.h"
#include "vq_uhf_ext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using vq::proto::Frame;
using vq::test::connectReply;
using vq::test::infoReply;
using vq::test::lastError;
using vq::test::ScriptedAnswer;
using vq::test::ScriptedPort;
using vq::test::ScriptedReader;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Short names for the address and the information bytes that the scripted reader answers with.
constexpr std::uint8_t kAddress = vq::test::kScriptedAddress;
const Bytes& kInfo = vq::test::kScriptedInfo;

// The answer takes its SEQ and command from the request passed in, so a test makes a stale or
// foreign answer by passing an altered copy of the request.
Bytes reply(const Frame& req, std::uint8_t status, Bytes data = {}) {
    return vq::test::scriptedReply(req, status, std::move(data));
}

// Inventory frame DATA with its index, holding count records of 12-byte EPCs numbered from
// first.
Bytes epcRecords(int count, int first, std::uint8_t index = 0) {
    Bytes d{index, static_cast<std::uint8_t>(count)};
    for (int i = 0; i < count; ++i) {
        d.push_back(12);
        for (int b = 0; b < 12; ++b) {
            d.push_back(static_cast<std::uint8_t>(b == 11 ? first + i : 0x30));
        }
    }
    return d;
}

// Flipping one bit is sure to change the frame, so its CRC no longer matches. The bytes must not
// be empty, as back() needs a last one.
Bytes flipLast(Bytes b) {
    b.back() ^= 0x01;
    return b;
}

// Each byte becomes a chunk of its own, which makes the driver put a frame together from many
// small reads.
std::vector<Bytes> singleBytes(const Bytes& b) {
    std::vector<Bytes> out;
    for (std::uint8_t x : b) {
        out.push_back({x});
    }
    return out;
}

} // namespace

TEST_F(ScriptedPort, OpeningProbesWithBroadcastAndLearnsTheAddress) {
    start([](const Frame& req) { return ScriptedAnswer{{reply(req, 0, kInfo)}}; });
    const auto reqs = reader_->requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].cmd, static_cast<std::uint8_t>(vq::proto::Cmd::Connect));
    // The address is not known before the first answer, so the probe goes to the broadcast address
    // 0xFF.
    EXPECT_EQ(reqs[0].address, 0xFF);
    EXPECT_EQ(reqs[0].data.size(), 8u) << "the connection mark";
    EXPECT_EQ(reader_->clientBitsPerSecond(), 57600u);
}

// One way for the reader to answer an information request, with what the call must return for it.
// The answer is a list of chunks, written one after the other.
struct AnswerCase {
    const char* name;
    std::function<std::vector<Bytes>(const Frame&)> answer;
    std::int32_t result;
    const char* detail; // part of VqUhf_LastErrorText, or "" for none
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// AnswerCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// ScriptedPort already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class AnswerFaults : public ScriptedPort, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerFaults, GetReaderInformation) {
    const AnswerCase& c = GetParam();
    // The script keeps a reference to the case, which is fine because GoogleTest holds the
    // parameter until the test is over.
    start([&c](const Frame& req) { return ScriptedAnswer{c.answer(req)}; });
    Bytes info;
    EXPECT_EQ(getInfo(info), c.result);
    // An empty detail is found in any text, so for such a case this line checks nothing; on
    // success the text is compared exactly below.
    EXPECT_NE(lastError().find(c.detail), std::string::npos) << lastError();
    if (c.result == 0) {
        EXPECT_EQ(info, kInfo);
        EXPECT_EQ(lastError(), "");
    } else {
        EXPECT_EQ(info, Bytes(8, 0)) << "a failed call leaves the out-values alone";
    }
}

// The driver reports its own findings as 0x30 for no usable answer, 0x31 for a broken CRC and 0x32
// for an answer of the wrong shape. A status from the reader, such as 0xFE, comes back unchanged.
// The last argument turns the case name into the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Driver, AnswerFaults,
    ::testing::Values(
        AnswerCase{"Silence", [](const Frame&) { return std::vector<Bytes>{}; }, 0x30, "no answer"},
        AnswerCase{"CrcBroken",
                   [](const Frame& r) { return std::vector<Bytes>{flipLast(reply(r, 0, kInfo))}; },
                   0x31, "CRC"},
        AnswerCase{
            "GarbageBeforeTheAnswer",
            [](const Frame& r) {
                // The noise and the real answer follow each other directly, so the driver has to
                // find where the frame starts and must not give up at the first bytes that make no
                // sense.
                return std::vector<Bytes>{{0x00, 0x5A, 0xF0, 0x5A, 0x01, 0xA5}, reply(r, 0, kInfo)};
            },
            0, ""},
        AnswerCase{"LateAnswerToAnEarlierRequestFirst",
                   [](const Frame& r) {
                       Frame stale = r;
                       // The cast makes the SEQ before 0 come out as 255. The nines differ from
                       // kInfo, so taking this answer would show in the data and not only in the
                       // result.
                       stale.seq = static_cast<std::uint8_t>(r.seq - 1);
                       return std::vector<Bytes>{reply(stale, 0, {9, 9, 9, 9, 9, 9, 9, 9}),
                                                 reply(r, 0, kInfo)};
                   },
                   0, ""},
        AnswerCase{"AnswerToAnotherCommandOnly",
                   [](const Frame& r) {
                       Frame other = r;
                       // SEQ is right and only the command differs. The driver passes over such a
                       // frame and goes on waiting, so the call ends as if there had been no
                       // answer.
                       other.cmd = 0x11;
                       return std::vector<Bytes>{reply(other, 0)};
                   },
                   0x30, "no answer"},
        AnswerCase{"ArrivingByteByByte",
                   [](const Frame& r) { return singleBytes(reply(r, 0, kInfo)); }, 0, ""},
        AnswerCase{"InformationTooShort",
                   [](const Frame& r) {
                       // One byte less than the eight an information answer holds, with a correct
                       // CRC: only the length check can catch it.
                       return std::vector<Bytes>{
                           reply(r, 0, Bytes(kInfo.begin(), kInfo.end() - 1))};
                   },
                   0x32, "carries 7 data bytes"},
        AnswerCase{"ErrorStatusWithData",
                   [](const Frame& r) { return std::vector<Bytes>{reply(r, 0xFE, {1})}; }, 0x32,
                   "expected 0"},
        AnswerCase{"ReaderStatusPassedThrough",
                   [](const Frame& r) { return std::vector<Bytes>{reply(r, 0xFE)}; }, 0xFE, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedPort, RefusedRequestsSendNothing) {
    // The script would answer any request with success, so the 0xFF expected below can only come
    // from the driver's own checks.
    start([](const Frame& req) { return ScriptedAnswer{{reply(req, 0)}}; });
    // Taken after the opening probe, whose bytes have already been counted.
    const std::size_t before = reader_->bytesReceived();
    std::uint8_t epc[64] = {};
    std::uint8_t pwd[4] = {};
    std::uint8_t data[240] = {};
    struct Case {
        const char* what;
        std::function<std::int32_t(std::int32_t* err)> call;
    };
    auto writebaud = [&](std::uint8_t code) {
        return [&, code](std::int32_t*) {
            // The captured code is const inside the lambda, so a local copy supplies the address
            // that the call wants.
            std::uint8_t c = code;
            return Writebaud(&adr_, &c, handle_);
        };
    };
    auto read = [&](std::uint8_t num, std::uint8_t len, std::uint8_t maskAdr, std::uint8_t maskLen,
                    std::uint8_t flag) {
        // The numbers are captured by value because this lambda outlives the call that made it;
        // references to the parameters would dangle. The buffers belong to the test body and live
        // long enough.
        return [&, num, len, maskAdr, maskLen, flag](std::int32_t* err) {
            return ReadCard_G2(&adr_, epc, 2, 0, num, pwd, maskAdr, maskLen, flag, data, len, err,
                               handle_);
        };
    };
    // A read takes 1 to 120 words, which is 240 bytes at most. The mask case starts at byte 8 and
    // covers 5, so it ends at 13, one past the 12-byte EPC.
    const Case cases[] = {
        {"baud code 3", writebaud(3)},
        {"baud code 4", writebaud(4)},
        {"baud code 7", writebaud(7)},
        {"read of 0 words", read(0, 12, 0, 0, 0)},
        {"read of 121 words", read(121, 12, 0, 0, 0)},
        {"EPC of 63 bytes", read(6, 63, 0, 0, 0)},
        {"mask past the EPC", read(6, 12, 8, 5, 1)},
        {"no data buffer",
         [&](std::int32_t* err) {
             return ReadCard_G2(&adr_, epc, 2, 0, 6, pwd, 0, 0, 0, nullptr, 12, err, handle_);
         }},
        {"no inventory buffer",
         [&](std::int32_t*) {
             std::int32_t total = 0, count = 0;
             return Inventory_G2(&adr_, nullptr, &total, &count, handle_);
         }},
    };
    for (const Case& c : cases) {
        // No tag was asked, so a refused call must leave the caller's error value as it was.
        std::int32_t err = -1;
        EXPECT_EQ(c.call(&err), 0xFF) << c.what;
        EXPECT_EQ(err, -1) << c.what;
        EXPECT_NE(lastError().find("refused"), std::string::npos) << c.what;
    }
    EXPECT_EQ(reader_->bytesReceived(), before);
    // A refused baud code must not move the port either, or driver and reader would no longer
    // share a rate.
    EXPECT_EQ(reader_->clientBitsPerSecond(), 57600u);
}

TEST_F(ScriptedPort, InventoryJoinsFramesIntoTheList) {
    // Status 0x03 says that more frames follow and 0x01 marks the last. The first frame has index
    // 0 and two tags, of 2 and 3 bytes; the second has index 1 and one tag of 12 bytes.
    start([](const Frame& req) {
        return ScriptedAnswer{{reply(req, 0x03, {0, 2, 2, 0xA1, 0xA2, 3, 0xB1, 0xB2, 0xB3}),
                               reply(req, 0x01, epcRecords(1, 0x40, 1))}};
    });
    Bytes list(5001, 0);
    std::int32_t total = -1, count = -1;
    // A call made with the broadcast address gets the reader's real address written back.
    adr_ = 0xFF;
    ASSERT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), 0x01) << lastError();
    EXPECT_EQ(adr_, kAddress);
    EXPECT_EQ(count, 3);
    // Each tag takes its length byte as well: 3 + 4 + 13 = 20.
    ASSERT_EQ(total, 20);
    Bytes want = {2, 0xA1, 0xA2, 3, 0xB1, 0xB2, 0xB3};
    const Bytes third = epcRecords(1, 0x40);
    // The first two bytes are the frame's index and count. They do not belong in the list, which
    // holds records only.
    want.insert(want.end(), third.begin() + 2, third.end());
    EXPECT_EQ(Bytes(list.begin(), list.begin() + total), want);
}

TEST_F(ScriptedPort, InventoryOutcomes) {
    // 21 frames of 19 records: 399 tags, 5187 bytes of list.
    std::atomic<int> mode{0};
    start([&mode](const Frame& req) {
        ScriptedAnswer a;
        // The information request made after an inventory gets its proper answer in any mode, so a
        // leftover frame or lost step shows there.
        if (req.cmd == 0x10) {
            a.chunks.push_back(reply(req, 0, kInfo));
        } else if (mode == 0) {
            for (int f = 0; f < 21; ++f) {
                a.chunks.push_back(reply(req, f < 20 ? 0x03 : 0x01,
                                         epcRecords(19, f * 19, static_cast<std::uint8_t>(f))));
            }
        } else if (mode == 1) {
            Bytes lying = epcRecords(2, 0);
            // The frame claims three records but holds two. Its CRC is right, so only counting
            // through the records reveals it. A second frame follows, which has to be read away as
            // well.
            lying[1] = 3;
            a.chunks = {reply(req, 0x03, lying), reply(req, 0x02, epcRecords(1, 9, 1))};
        } else if (mode == 2) {
            // A bare "no tag" stands for an empty answer only as its first frame: here it would
            // hide whether frames went missing between.
            a.chunks = {reply(req, 0x03, epcRecords(1, 0)), reply(req, 0xFB)};
        } else {
            // Index 0 and count 0: a frame that says outright that it holds no tags.
            a.chunks = {reply(req, 0xFB, {0, 0})};
        }
        return a;
    });
    // The driver may fill 5001 bytes; the 64 after them are there to show an overrun.
    Bytes list(5001 + 64, 0xEE);
    std::int32_t total = -1, count = -1;
    Bytes info;

    EXPECT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), 0x03);
    // 384 records take 4992 bytes, and one more would need 5005, past the 5001 allowed. The list
    // ends at a whole record and the result 0x03 tells that it is not complete. EPCs repeat after
    // 256 tags here, so the count also shows that equal EPCs are not merged.
    EXPECT_EQ(count, 384);
    EXPECT_EQ(total, 384 * 13);
    EXPECT_EQ(list[5001], 0xEE);
    EXPECT_EQ(getInfo(info), 0) << "the rest of the long answer was read, not left behind";

    mode = 1;
    EXPECT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), 0x32);
    // The first two records were readable, yet no part of a faulty answer is reported.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(getInfo(info), 0);

    mode = 2;
    EXPECT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), 0x32) << lastError();
    EXPECT_EQ(count, 0);

    mode = 3;
    EXPECT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), 0xFB);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 0);
}

TEST_F(ScriptedPort, ASpoiledLostOrLateFrameOfALongAnswerIsNeverAShorterSuccess) {
    using namespace std::chrono_literals;
    // Three frames of two tags each; the case decides what becomes of them on the way.
    std::atomic<int> mode{0};
    start([&mode](const Frame& req) {
        std::vector<Bytes> frames;
        for (std::uint8_t f = 0; f < 3; ++f) {
            // Each frame carries its index, which is what gives away a missing or misplaced one
            // when its own CRC is good.
            frames.push_back(reply(req, f < 2 ? 0x03 : 0x01, epcRecords(2, 2 * f, f)));
        }
        ScriptedAnswer a;
        switch (mode.load()) {
        case 1: // the middle frame spoiled on the line
            // The frame carries 28 data bytes, so byte 10 lies well inside it and not in the CRC
            // at its end.
            frames[1][10] ^= 0x40;
            break;
        case 2: // the middle frame lost
            // Index 2 now follows index 0. Its status 0x01 says the answer is finished, so without
            // the index check four tags would pass for the whole list.
            frames.erase(frames.begin() + 1);
            break;
        case 3: // the last two frames swapped
            // The frame with the final status arrives second. Ending there would again drop two
            // tags.
            std::swap(frames[1], frames[2]);
            break;
        case 4: // the last frame spoiled
            frames[2].back() ^= 0x01;
            break;
        case 5: // the middle frame late, past the wait for a frame
            // Each pause comes before the chunk at the same position, so only the second frame is
            // held up.
            a.pauses = {0ms, 400ms};
            break;
        case 6: // the middle frame late, within the wait
            a.pauses = {0ms, 30ms};
            break;
        default:
            break;
        }
        a.chunks = std::move(frames);
        return a;
    });
    const struct {
        int mode;
        // A spoiled frame gives 0x31 and a missing, misplaced or overdue one 0x30. Only modes 0
        // and 6, where the three frames arrive whole and in time, may give 0x01.
        std::int32_t result;
    } cases[] = {{0, 0x01}, {1, 0x31}, {2, 0x30}, {3, 0x30}, {4, 0x31}, {5, 0x30}, {6, 0x01}};
    for (const auto& c : cases) {
        mode = c.mode;
        // A fresh buffer for each case, so no tags are left over from the one before.
        Bytes list(5001);
        std::int32_t total = -1, count = -1;
        EXPECT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), c.result)
            << "case " << c.mode << ": " << lastError();
        if (c.result == 0x01) {
            EXPECT_EQ(count, 6) << "case " << c.mode;
        }
        std::this_thread::sleep_for(450ms); // let a late frame pass before the next case
    }
}

TEST_F(ScriptedPort, ReadCardResults) {
    std::atomic<std::uint8_t> status{0};
    start([&status](const Frame& req) {
        Bytes data;
        if (status == 0) {
            // data[2] of the request is the number of words, and a word is two bytes. The values
            // count up from 0xC0, so a byte out of place shows.
            for (int i = 0; i < 2 * req.data[2]; ++i) {
                data.push_back(static_cast<std::uint8_t>(0xC0 + i));
            }
        } else if (status == 0xFC) {
            // With status 0xFC the single data byte is the tag's own error code, which the driver
            // passes on through err.
            data = {0x04};
        }
        return ScriptedAnswer{{reply(req, status, data)}};
    });
    std::uint8_t epc[12] = {0x30, 0x08, 0x33, 0xB2, 0xDD, 0xD9, 0x01, 0x40, 0, 0, 0, 1};
    std::uint8_t pwd[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // One byte more than the longest read of 240, to catch a write past the end.
    Bytes data(241, 0xEE);
    std::int32_t err = -1;

    ASSERT_EQ(ReadCard_G2(&adr_, epc, 2, 3, 6, pwd, 4, 2, 1, data.data(), 12, &err, handle_), 0);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(data[0], 0xC0);
    // Six words are 12 bytes, so the last is 0xC0 + 11 = 0xCB.
    EXPECT_EQ(data[11], 0xCB);
    EXPECT_EQ(data[12], 0xEE) << "wrote more than 2 x num bytes";
    // bank, pointer, count, password, EPC length and bytes, mask flag, address, length
    const Bytes want = {2,    3,    6,    0xDE, 0xAD, 0xBE, 0xEF, 12, 0x30, 0x08, 0x33, 0xB2,
                        0xDD, 0xD9, 0x01, 0x40, 0,    0,    0,    1,  1,    4,    2};
    EXPECT_EQ(reader_->requests().back().data, want);

    ASSERT_EQ(ReadCard_G2(&adr_, epc, 2, 0, 120, pwd, 0, 0, 0, data.data(), 12, &err, handle_), 0);
    // The sum is 431, which the cast cuts to 0xAF just as the script did.
    EXPECT_EQ(data[239], static_cast<std::uint8_t>(0xC0 + 239));
    EXPECT_EQ(data[240], 0xEE);

    status = 0xFC;
    EXPECT_EQ(ReadCard_G2(&adr_, epc, 0, 0, 4, pwd, 0, 0, 0, data.data(), 12, &err, handle_), 0xFC);
    EXPECT_EQ(err, 0x04);

    // The call before left 0x04 in err. It is set back to show that 0xFB, which brings no tag
    // error, does not touch it.
    err = -1;
    status = 0xFB;
    EXPECT_EQ(ReadCard_G2(&adr_, epc, 2, 0, 6, pwd, 0, 0, 0, data.data(), 12, &err, handle_), 0xFB);
    EXPECT_EQ(err, -1);
}

TEST_F(ScriptedPort, DeviceLostInTheMiddleOfAnAnswer) {
    start([](const Frame& req) {
        // Status 0x03 promises another frame, so the driver is still waiting when the device goes
        // away.
        ScriptedAnswer a{{reply(req, 0x03, epcRecords(1, 0))}};
        a.hangUpAfter = true;
        return a;
    });
    Bytes list(5001);
    std::int32_t total = 0, count = 0;
    EXPECT_EQ(Inventory_G2(&adr_, list.data(), &total, &count, handle_), 0x30);
    EXPECT_NE(lastError().find("lost"), std::string::npos) << lastError();
    Bytes info;
    // The loss sticks to the handle: a later call also fails and names the same cause.
    EXPECT_EQ(getInfo(info), 0x30);
    EXPECT_NE(lastError().find("lost"), std::string::npos) << lastError();
    // A handle whose device is gone still has to be closed, and closing it succeeds.
    EXPECT_EQ(CloseSpecComPort(handle_), 0);
    // The number is no longer a valid handle and must not be used again.
    handle_ = -1;
}

TEST_F(ScriptedPort, WritebaudMovesThePortWheneverTheReaderTookTheRate) {
    std::atomic<std::uint8_t> status{0};
    start([&status](const Frame& req) { return ScriptedAnswer{{reply(req, status)}}; });
    // 0x13: the reader could not store the rate but works at it until power-off.
    const struct {
        // The rows build on each other: 57600 after opening, then 115200, then 19200. The last two
        // answers mean the reader kept its old rate, so the port stays at 19200 even though codes
        // 5 and 2 were asked for.
        std::uint8_t status;
        std::uint8_t code;
        std::uint32_t rateAfter;
    } cases[] = {{0x00, 6, 115200}, {0x13, 1, 19200}, {0xFF, 5, 19200}, {0x14, 2, 19200}};
    for (const auto& c : cases) {
        status = c.status;
        std::uint8_t code = c.code;
        EXPECT_EQ(Writebaud(&adr_, &code, handle_), c.status) << lastError();
        EXPECT_EQ(reader_->requests().back().data, Bytes{c.code});
        // A pty carries bytes at any speed setting, so a wrong rate would not garble the answers.
        // The setting itself has to be looked at.
        EXPECT_EQ(reader_->clientBitsPerSecond(), c.rateAfter) << "answer " << int{c.status};
        if (c.status == 0x13) {
            EXPECT_NE(lastError().find("until power-off"), std::string::npos) << lastError();
        }
    }
}

TEST_F(ScriptedPort, ASplitWriteSendsItsLaterRequestsToTheAddressLearned) {
    start([](const Frame& req) { return ScriptedAnswer{{reply(req, 0)}}; });
    std::uint8_t epc[12] = {0x30, 0x08};
    std::uint8_t pwd[4] = {};
    std::uint8_t data[240] = {};
    std::int32_t err = -1;
    adr_ = 0xFF;
    // 240 bytes are 120 words, too many for one request here. The first takes 113 words from word
    // 0 and the second the other 7.
    ASSERT_EQ(WriteCard_G2(&adr_, epc, 3, 0, 240, data, pwd, 0, 0, 0, 0, 12, &err, handle_), 0)
        << lastError();
    const auto reqs = reader_->requests();
    ASSERT_EQ(reqs.size(), 3u) << "the probe and two write requests";
    EXPECT_EQ(reqs[1].address, 0xFF);
    // The first answer gave the real address, and the rest of the write must go to that reader
    // alone.
    EXPECT_EQ(reqs[2].address, kAddress);
    EXPECT_EQ(reqs[2].data[1], 113) << "the second request starts after the first one's words";
    EXPECT_EQ(adr_, kAddress);
}

TEST_F(ScriptedPort, CallsFromSeveralThreadsDoNotInterleave) {
    // Sending the answer byte by byte stretches each exchange, which gives the other thread time
    // to break in if the driver does not keep calls apart.
    start([](const Frame& req) { return ScriptedAnswer{singleBytes(reply(req, 0, kInfo))}; });
    std::atomic<int> failures{0};
    auto worker = [&] {
        for (int i = 0; i < 40; ++i) {
            // Each call has its own outputs, so the threads share just the handle and the failure
            // counter.
            std::uint8_t adr = 0xFF, v[2], t, p, mx, mn, pw, st;
            if (GetReaderInformation(&adr, v, &t, &p, &mx, &mn, &pw, &st, handle_) != 0 ||
                v[0] != 3 || st != 30) {
                ++failures;
            }
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
}

TEST(DriverPermissions, DeniedOpenNamesTheDialoutFix) {
    ScriptedReader reader([](const Frame& req) { return ScriptedAnswer{{infoReply(req)}}; });
    std::uint8_t adr = 0xFF;
    std::int32_t handle = 0;
    std::int32_t r = -1;
    if (::geteuid() == 0) {
        // Root opens anything: look at the device as an ordinary user would, for this thread's
        // file access only. The registry must stay readable for that user.
        ASSERT_EQ(::chmod(reader.registryDir().c_str(), 0711), 0);
        ASSERT_EQ(::chmod(reader.ptyPath().c_str(), 0600), 0);
        ::setfsgid(65534);
        ::setfsuid(65534);
        // No assertion stands between the switch and the way back: one that returned early would
        // leave this thread with the wrong identity for the tests after it.
        r = OpenComPort(reader.com(), &adr, 5, &handle);
        ::setfsuid(0);
        ::setfsgid(0);
    } else {
        // Mode 0 shuts out even the owner, which an ordinary user running the test is.
        ASSERT_EQ(::chmod(reader.ptyPath().c_str(), 0), 0);
        r = OpenComPort(reader.com(), &adr, 5, &handle);
    }
    ::chmod(reader.ptyPath().c_str(), 0620);
    // The checks come after the mode is restored, so a failure does not leave the device shut.
    EXPECT_EQ(r, 0x30);
    // The handle started at 0, so the -1 was written by the failed open.
    EXPECT_EQ(handle, -1);
    EXPECT_NE(lastError().find("permission denied opening " + reader.ptyPath()), std::string::npos)
        << lastError();
    EXPECT_NE(lastError().find("sudo usermod -aG dialout $USER"), std::string::npos);
    EXPECT_EQ(reader.bytesReceived(), 0u);
}

TEST(DriverPorts, ClosingLeavesTheDeviceOpenableForOrdinaryUsers) {
    // The exclusive flag lives in the terminal, not in the descriptor: on a pty whose other end
    // stays open it would outlast the close and keep every ordinary user out, the driver's own
    // re-open included.
    ScriptedReader reader([](const Frame& req) { return ScriptedAnswer{{infoReply(req)}}; });
    std::uint8_t adr = 0xFF;
    std::int32_t handle = 0;
    ASSERT_EQ(OpenComPort(reader.com(), &adr, 5, &handle), 0) << lastError();
    ASSERT_EQ(CloseSpecComPort(handle), 0);
    // An ordinary user is subject to the exclusive flag, so opening again through the driver is
    // proof enough.
    if (::geteuid() != 0) {
        EXPECT_EQ(OpenComPort(reader.com(), &adr, 5, &handle), 0) << lastError();
        CloseSpecComPort(handle);
        return;
    }
    // Root is let past the flag, so a child with an ordinary identity has to try. Mode 0666 takes
    // file permissions out of the question and leaves only the flag to refuse.
    ASSERT_EQ(::chmod(reader.ptyPath().c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 100 marks a failed switch.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);
        }
        // The errno of a failed open becomes the exit code for the parent to report. _exit is used
        // so the child does not run the cleanup of the test program it was copied from.
        const int fd = ::open(reader.ptyPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(reader.ptyPath().c_str(), 0620);
    // WEXITSTATUS means something only for a child that ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "errno " << WEXITSTATUS(status) << " for another user";
}

TEST_F(ScriptedPort, AnswerHeldBackAcrossTheSequenceWrapIsNeverTaken) {
    // The reader keeps its answer to one information request back until 256 requests later,
    // when the 8-bit SEQ has come round again, and sends it just before the right answer.
    std::atomic<int> requests{0};
    std::optional<Frame> heldBack;
    start([&](const Frame& r) -> ScriptedAnswer {
        const int n = ++requests;
        // An empty answer keeps the reader silent, so the first information request runs into its
        // timeout.
        if (n == 1) {
            heldBack = r;
            return {};
        }
        std::vector<Bytes> out;
        // Request 257 comes 256 after request 1, so both have the same SEQ, and their commands are
        // equal too.
        if (n == 257) {
            out.push_back(reply(*heldBack, 0, {9, 9, 9, 9, 9, 9, 9, 9}));
        }
        out.push_back(reply(r, 0, kInfo));
        return {out};
    });
    Bytes info;
    EXPECT_EQ(getInfo(info), 0x30) << "the first request goes unanswered";
    // Running on past 257 also catches an answer that was pushed out of place and then taken by a
    // later request.
    for (int i = 2; i <= 300; ++i) {
        ASSERT_EQ(getInfo(info), 0) << "request " << i << ": " << lastError();
        ASSERT_EQ(info, kInfo) << "request " << i << " took a late answer";
    }
}

TEST(DriverPorts, AKilledHolderLeavesThePortOpenableForOrdinaryUsers) {
    // A holder that is killed never closes; what it held must still be freed with it.
    ScriptedReader reader([](const Frame& req) { return ScriptedAnswer{{infoReply(req)}}; });
    // The pipe tells the parent when the holder has the port. A kill sent earlier could strike
    // before the open and prove nothing.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child has its own copy of the driver's state, while the scripted reader goes on
    // answering from the parent.
    if (holder == 0) {
        std::uint8_t adr = 0xFF;
        std::int32_t handle = 0;
        const char ok = OpenComPort(reader.com(), &adr, 5, &handle) == 0 ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the holder has tried to open. The byte is 1 for success and 0 for failure.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 1) << "the holder could not open the port";
    ::kill(holder, SIGKILL);
    // After waitpid the killed process is fully gone and its descriptors are closed, so what still
    // blocks the port now would block it for good.
    int status = 0;
    ::waitpid(holder, &status, 0);

    if (::geteuid() == 0) {
        // Root passes TIOCEXCL: ask as an ordinary user whether the terminal still refuses.
        ASSERT_EQ(::chmod(reader.ptyPath().c_str(), 0666), 0);
        const pid_t user = ::fork();
        ASSERT_GE(user, 0);
        if (user == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(100);
            }
            const int fd = ::open(reader.ptyPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ::_exit(fd >= 0 ? 0 : errno);
        }
        ::waitpid(user, &status, 0);
        ::chmod(reader.ptyPath().c_str(), 0620);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "errno " << WEXITSTATUS(status) << " for a user";
    }
    std::uint8_t adr = 0xFF;
    std::int32_t handle = 0;
    // For an ordinary user this is the real check; for root it shows that the driver itself can
    // take the port again.
    EXPECT_EQ(OpenComPort(reader.com(), &adr, 5, &handle), 0) << lastError();
    CloseSpecComPort(handle);
}

// A reader whose every G2Read answers with the word address it was asked for, twice over, so
// that an answer to another read shows. It holds back its answer to the first read of the
// first connection and sends it, together with that connection's own Connect answer, as late
// as the protocol lets it: just before it answers the next Connect.
class LateAcrossConnections {
public:
    ScriptedAnswer operator()(const Frame& req) {
        std::lock_guard lock(mutex_);
        if (req.cmd == static_cast<std::uint8_t>(vq::proto::Cmd::Connect)) {
            // The held-back read answer goes out first, then the old Connect answer and last the
            // right one, so a driver that takes the first frame it sees fails.
            std::vector<Bytes> out = std::move(late_);
            // A moved-from vector may hold anything, so it is cleared before it is used again.
            late_.clear();
            // The earlier connection's Connect answer with its own mark but this one's SEQ
            // and command: the mark alone tells them apart.
            if (earlierConnect_) {
                Frame stale = *earlierConnect_;
                stale.seq = req.seq;
                // The nines and the address 0x07 differ from the right answer, so the address the
                // open reports shows which one was taken.
                out.push_back(connectReply(stale, {9, 9, 9, 9, 9, 9, 9, 9}, 0x07));
            }
            // Stored only after the old one was used, ready to be replayed at the next Connect.
            earlierConnect_ = req;
            out.push_back(connectReply(req));
            return {out};
        }
        if (req.cmd == static_cast<std::uint8_t>(vq::proto::Cmd::G2Read)) {
            const std::uint8_t wordPtr = vq::proto::G2WordsRequest::decode(req.data)->wordPtr;
            // Word 4 is answered with 04 04, so a caller can tell from the data which read an
            // answer belongs to.
            Bytes words{wordPtr, wordPtr};
            if (!heldOne_) {
                // Never set back, so only the first read in the life of the script is held up.
                heldOne_ = true;
                late_.push_back(reply(req, 0, words));
                return {};
            }
            return {{reply(req, 0, words)}};
        }
        return {{reply(req, 0xFE)}};
    }

private:
    std::mutex mutex_;
    // Answers held back until the next Connect, which sends and empties them.
    std::vector<Bytes> late_;
    std::optional<Frame> earlierConnect_;
    bool heldOne_ = false;
};

// Reads one word of TID memory at wordPtr; the word read, or -1 on a failure.
int readWord(std::int32_t handle, std::uint8_t wordPtr) {
    std::uint8_t adr = kAddress, epc[12] = {0x30}, pwd[4] = {}, data[2] = {};
    std::int32_t err = -1;
    if (ReadCard_G2(&adr, epc, 2, wordPtr, 1, pwd, 0, 0, 0, data, 12, &err, handle) != 0) {
        return -1;
    }
    return data[0] << 8 | data[1];
}

TEST(DriverConnections, ALateAnswerOfAnEarlierConnectionIsNeverTaken) {
    // The SEQ numbers of every connection start alike, so the late answer carries the SEQ and
    // command of the new connection's first read; only Connect's mark sets them apart.
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "the earlier connection was another process's"
                                  : "the earlier connection was a closed handle");
        // The mutex makes the script impossible to copy, and std::function needs something it can
        // copy. The shared pointer also keeps one state across both connections.
        auto script = std::make_shared<LateAcrossConnections>();
        ScriptedReader reader([script](const Frame& req) { return (*script)(req); });
        auto firstConnection = [&reader] {
            std::uint8_t adr = 0xFF;
            std::int32_t handle = -1;
            const bool ok = OpenComPort(reader.com(), &adr, 5, &handle) == 0 &&
                            readWord(handle, 4) == -1; // held back: no answer in time
            CloseSpecComPort(handle);
            return ok;
        };
        if (otherProcess) {
            // The child's driver state ends with it, so this process's driver knows nothing of the
            // earlier connection. The script's state lives on here, where the reader answers.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::_exit(firstConnection() ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            ASSERT_TRUE(firstConnection()) << lastError();
        }

        std::uint8_t adr = 0xFF;
        std::int32_t handle = -1;
        ASSERT_EQ(OpenComPort(reader.com(), &adr, 5, &handle), 0) << lastError();
        EXPECT_EQ(adr, kAddress) << "the address from this connection's Connect answer";
        // Word 1 reads as 0x0101, while the late answer would give 0x0404.
        EXPECT_EQ(readWord(handle, 1), 0x0101) << "the late answer to word 4 was taken";
        // A second read shows that no answer is one place behind after the first.
        EXPECT_EQ(readWord(handle, 2), 0x0202);
        CloseSpecComPort(handle);
    }
}

// An answer to Connect without this connection's mark (another mark, or a reader that does not
// know Connect and answers 0xFE) could be an earlier connection's: the open fails with 0x30.
TEST(DriverConnections, AConnectAnswerWithoutThisMarkIsNoAnswer) {
    const std::function<Bytes(const Frame&)> answers[] = {
        [](const Frame& req) {
            Frame other = req;
            // A well-formed answer of the right command and SEQ, with another eight bytes where
            // the mark belongs.
            other.data = Bytes(8, 0x5A);
            return connectReply(other);
        },
        [](const Frame& req) { return reply(req, 0xFE); },
    };
    for (const auto& answer : answers) {
        ScriptedReader reader(
            [&answer](const Frame& req) { return ScriptedAnswer{{answer(req)}}; });
        std::uint8_t adr = 0xFF;
        std::int32_t handle = -1;
        EXPECT_EQ(OpenComPort(reader.com(), &adr, 5, &handle), 0x30);
        EXPECT_EQ(handle, -1);
        EXPECT_NE(lastError().find("without this connection's mark"), std::string::npos)
            << lastError();
    }
}

TEST_F(ScriptedPort, MissingArgumentsAreRefusedBeforeAnythingIsSent) {
    start([](const Frame& r) { return ScriptedAnswer{{reply(r, 0)}}; });
    // Each operation is called once for each of its pointer arguments, with that one missing, so a
    // check left out for a single argument is found.
    for (const auto& op : vq::test::readerOperations()) {
        for (int absent = 0; absent < op.pointerArgs; ++absent) {
            std::int32_t err = -1;
            EXPECT_EQ(op.call(handle_, absent, err), 0xFF) << op.name << " argument " << absent;
            EXPECT_NE(lastError().find("refused before sending"), std::string::npos) << op.name;
        }
    }
    EXPECT_EQ(reader_->requests().size(), 1u) << "only the opening probe went out";
}

TEST_F(ScriptedPort, ValuesOutOfRangeAreRefusedBeforeAnythingIsSent) {
    start([](const Frame& r) { return ScriptedAnswer{{reply(r, 0)}}; });
    // The EPC buffer has 62 bytes, while some cases name 63 or 64. The length has to be refused
    // before any of those bytes are copied.
    std::uint8_t adr = kAddress, epc[62] = {0x30}, pwd[4] = {}, data[256] = {}, id[8] = {},
                 list[5001], b = 0, byte = 0, other = 0;
    // Shared by the cases and looked at once at the end: one call that writes to it is enough to
    // show.
    std::int32_t err = -1, n = 0;
    pwd[3] = 1;
    const std::int32_t h = handle_;
    // An assignment yields the variable itself, so &(byte = 2) sets it and passes its address. The
    // lambdas run later, one by one, and set what they need, so they can share the variables. In
    // the frequency cases 0x41 and 0x40 both have top bits 1, which makes band 1 * 4 + 1 = 5, and
    // 0xC0 with 0x00 makes band 12. The write at word 200 has 120 words and would end far past
    // word 255.
    const std::vector<std::pair<const char*, std::function<std::int32_t()>>> cases = {
        {"address FF", [&] { return WriteComAdr(&adr, &(byte = 0xFF), h); }},
        {"31 dBm", [&] { return SetPowerDbm(&adr, 31, h); }},
        {"band code 5", [&] { return Writedfre(&adr, &(byte = 0x40 | 1), &(other = 0x40), h); }},
        {"channel 15 of the EU band",
         [&] { return Writedfre(&adr, &(byte = 0x40 | 15), &(other = 0x00), h); }},
        {"lowest channel above highest",
         [&] { return Writedfre(&adr, &(byte = 9), &(other = 10), h); }},
        {"dmax 0xC0 (band code 12)",
         [&] { return Writedfre(&adr, &(byte = 0xC0), &(other = 0x00), h); }},
        {"scan time 0", [&] { return WriteScanTime(&adr, &(byte = 0), h); }},
        {"scan time 2", [&] { return WriteScanTime(&adr, &(byte = 2), h); }},
        {"reserved 1",
         [&] { return WriteCard_G2(&adr, epc, 3, 0, 2, data, pwd, 0, 0, 0, 1, 12, &err, h); }},
        {"block write with reserved -1",
         [&] { return WriteBlock_G2(&adr, epc, 3, 0, 2, data, pwd, 0, 0, 0, -1, 12, &err, h); }},
        {"write of 0 bytes",
         [&] { return WriteCard_G2(&adr, epc, 3, 0, 0, data, pwd, 0, 0, 0, 0, 12, &err, h); }},
        {"write of 3 bytes",
         [&] { return WriteCard_G2(&adr, epc, 3, 0, 3, data, pwd, 0, 0, 0, 0, 12, &err, h); }},
        {"block write of 242 bytes",
         [&] { return WriteBlock_G2(&adr, epc, 3, 0, 242, data, pwd, 0, 0, 0, 0, 12, &err, h); }},
        {"write into bank 4",
         [&] { return WriteCard_G2(&adr, epc, 4, 0, 2, data, pwd, 0, 0, 0, 0, 12, &err, h); }},
        {"write past word 255",
         [&] { return WriteCard_G2(&adr, epc, 3, 200, 240, data, pwd, 0, 0, 0, 0, 62, &err, h); }},
        {"write with a 63-byte EPC",
         [&] { return WriteCard_G2(&adr, epc, 3, 0, 2, data, pwd, 0, 0, 0, 0, 63, &err, h); }},
        {"erase of 0 words",
         [&] { return EraseCard_G2(&adr, epc, 3, 0, 0, pwd, 0, 0, 0, 12, &err, h); }},
        {"erase of 121 words",
         [&] { return EraseCard_G2(&adr, epc, 3, 0, 121, pwd, 0, 0, 0, 12, &err, h); }},
        {"read with a mask past the EPC",
         [&] { return ReadCard_G2(&adr, epc, 3, 0, 1, pwd, 10, 3, 1, data, 12, &err, h); }},
        {"lock area 5",
         [&] { return SetCardProtect_G2(&adr, epc, 5, 0, pwd, 0, 0, 0, 12, &err, h); }},
        {"lock level 4",
         [&] { return SetCardProtect_G2(&adr, epc, 0, 4, pwd, 0, 0, 0, 12, &err, h); }},
        {"mask flag 2", [&] { return DestroyCard_G2(&adr, epc, pwd, 0, 0, 2, 12, &err, h); }},
        {"EPC write of 0 bytes", [&] { return WriteEPC_G2(&adr, pwd, epc, 0, &err, h); }},
        {"EPC write of 13 bytes", [&] { return WriteEPC_G2(&adr, pwd, epc, 13, &err, h); }},
        {"EPC write of 64 bytes", [&] { return WriteEPC_G2(&adr, pwd, epc, 64, &err, h); }},
        {"EAS flag 2", [&] { return SetEASAlarm_G2(&adr, epc, pwd, 0, 0, 0, 2, 12, &err, h); }},
        {"odd user block",
         [&] { return LockUserBlock_G2(&adr, epc, pwd, 0, 0, 0, 3, 12, &err, h); }},
        {"condition 4", [&] { return inventory2_6B(&adr, 4, 8, 0x80, data, list, &n, h); }},
        {"condition start 224",
         [&] { return inventory2_6B(&adr, 0, 224, 0x80, data, list, &n, h); }},
        {"6B read of 33 bytes", [&] { return ReadCard_6B(&adr, id, 8, 33, data, &err, h); }},
        {"6B read at -1", [&] { return ReadCard_6B(&adr, id, -1, 1, data, &err, h); }},
        {"6B write of 0 bytes", [&] { return WriteCard_6B(&adr, id, 8, data, 0, &n, &err, h); }},
        {"6B write of 33 bytes", [&] { return WriteCard_6B(&adr, id, 8, data, 33, &n, &err, h); }},
        {"6B lock at 224", [&] { return LockByte_6B(&adr, id, 224, &err, h); }},
        {"6B lock check at 256", [&] { return CheckLock_6B(&adr, id, 256, &b, &err, h); }},
    };
    for (const auto& [name, call] : cases) {
        EXPECT_EQ(call(), 0xFF) << name;
        EXPECT_NE(lastError().find("refused before sending: "), std::string::npos)
            << name << ": " << lastError();
    }
    EXPECT_EQ(err, -1);
    // The script answers with success, so a request that slipped through would also have changed
    // this count.
    EXPECT_EQ(reader_->requests().size(), 1u) << "only the opening probe went out";
}
