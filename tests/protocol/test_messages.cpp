// Payload codecs checked against layouts written out by hand, byte for byte, so that the codec is
// not only checked against itself.
#include "protocol/byte_cursor.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vq::proto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// value() throws when the text does not parse, so a mistyped literal cannot pass as an empty
// payload.
Bytes hex(const char* text) {
    return parseHex(text).value();
}

// Twelve bytes. The tests for selection use a second EPC that differs from it in the last byte
// only.
const Bytes kEpc = hex("300833B2DDD9014000000001");

// One row of the layout table. The std::function hides the request type, so requests of different
// types can share one vector.
struct Layout {
    const char* name;
    Bytes encoded;
    const char* expected; // hand-written payload
    // Decodes a payload and says whether it equals the encoded request.
    std::function<std::optional<bool>(std::span<const std::uint8_t>)> decodesBack;
};

// Encodes the request at once and keeps a copy of it in the lambda. The copy is needed because the
// callers pass temporaries that are gone by the time the payload is decoded.
template <class Request> Layout layout(const char* name, const Request& r, const char* expected) {
    return {name, r.encode(), expected, [r](std::span<const std::uint8_t> payload) {
                const auto back = Request::decode(payload);
                // Three outcomes: empty when the payload is refused, false when it decodes to
                // other values, true when it decodes to the same request.
                return back ? std::optional<bool>(*back == r) : std::nullopt;
            }};
}

// Numbers of four bytes go out highest byte first: 0x11223344 becomes 11223344. A target is
// written as EPC length, EPC, mask flag, mask start and mask length, so the masked one gives 02
// 3008 01 00 02. Count units differ: G2Write stores words, 02 for its four data bytes, while
// G2WriteEpc stores bytes, 02 for its two. B6Write stores no count, and its data runs to the end
// of the payload.
std::vector<Layout> layouts() {
    const G2Target target{kEpc, 0, 0, 0};
    const G2Target masked{hex("3008"), 1, 0, 2};
    return {
        layout("G2Read", G2WordsRequest{2, 0, 12, 0, target},
               "02000C00000000"
               "0C300833B2DDD9014000000001"
               "000000"),
        layout("G2Write", G2WriteRequest{3, 4, 0x11223344, masked, hex("ABCD0102")},
               "03040211223344"
               "023008"
               "010002"
               "ABCD0102"),
        layout("G2Lock", G2LockRequest{2, 3, 0xCAFEF00D, masked},
               "0203CAFEF00D"
               "023008010002"),
        layout("G2Kill", G2PasswordTargetRequest{0x12345678, masked},
               "12345678"
               "023008010002"),
        layout("G2ReadProtectAny", G2PasswordRequest{0x01020304}, "01020304"),
        layout("G2WriteEpc", G2WriteEpcRequest{0, hex("1122")},
               "00000000"
               "02"
               "1122"),
        layout("G2SetEas", G2EasRequest{1, 0xAABBCCDD, masked},
               "01AABBCCDD"
               "023008010002"),
        layout("G2LockUserBlock", G2BlockLockRequest{6, 0, masked},
               "0600000000"
               "023008010002"),
        layout("B6InventoryCondition",
               B6ConditionRequest{2, 8, 0xC0, {0x12, 0x34, 0, 0, 0, 0, 0, 0}},
               "02"
               "08"
               "C0"
               "1234000000000000"),
        layout("B6Read", B6ReadRequest{{0xE0, 4, 1, 0, 0x12, 0x34, 0x56, 0x78}, 8, 12},
               "E004010012345678"
               "08"
               "0C"),
        layout("B6Write", B6WriteRequest{{0xE0, 4, 1, 0, 0x12, 0x34, 0x56, 0x78}, 9, hex("A1B2")},
               "E004010012345678"
               "09"
               "A1B2"),
        layout("B6LockByte", B6ByteRequest{{0xE0, 4, 1, 0, 0x12, 0x34, 0x56, 0x78}, 200},
               "E004010012345678"
               "C8"),
    };
}

TEST(Messages, RequestsEncodeAsLaidOutAndDecodeBack) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(toHex(l.encoded), l.expected);
        // Compared with an optional holding true, because a plain truth test would also accept an
        // optional holding false.
        EXPECT_EQ(l.decodesBack(l.encoded), std::optional<bool>(true));
    }
}

// A payload must have exactly the length its own fields call for. Every shorter prefix, the empty
// one included, and the payload with one extra byte are tried.
TEST(Messages, PayloadsOfAnotherLengthAreNotDecoded) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        const std::span<const std::uint8_t> whole(l.encoded);
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            // B6Write takes every byte after the address as data: shorter is still a write.
            if (std::string_view(l.name) == "B6Write" && cut >= 9) {
                continue;
            }
            EXPECT_FALSE(l.decodesBack(whole.first(cut))) << "cut at " << cut;
        }
        Bytes longer = l.encoded;
        longer.push_back(0);
        // For B6Write the extra zero is simply one more data byte.
        if (std::string_view(l.name) != "B6Write") {
            EXPECT_FALSE(l.decodesBack(longer));
        }
    }
}

// problem() returns a text when a value is refused and nothing when it is accepted. Only the
// presence of a text is checked, so its wording can change without breaking this test.
TEST(Messages, OutOfRangeValuesAreNamed) {
    const G2Target ok{kEpc, 0, 0, 0};
    // Many rows sit one step outside a limit, and the accepted values after the loop sit just
    // inside it. For the mask, start 10 plus length 3 is 13, past the 12-byte EPC, while 10 plus 2
    // ends exactly on it.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"0 words", G2WordsRequest{3, 0, 0, 0, ok}.problem(kMaxReadWords)},
        {"121 words", G2WordsRequest{3, 0, 121, 0, ok}.problem(kMaxReadWords)},
        {"bank 4", G2WordsRequest{4, 0, 1, 0, ok}.problem(kMaxReadWords)},
        {"EPC of 63 bytes", G2Target{Bytes(63, 1), 0, 0, 0}.problem()},
        {"mask flag 2", G2Target{kEpc, 2, 0, 0}.problem()},
        {"mask past the EPC", G2Target{kEpc, 1, 10, 3}.problem()},
        {"odd write", G2WriteRequest{3, 0, 0, ok, hex("AB")}.problem()},
        {"empty write", G2WriteRequest{3, 0, 0, ok, {}}.problem()},
        {"write too large for a frame", G2WriteRequest{3, 0, 0, ok, Bytes(228, 0)}.problem()},
        {"lock area 5", G2LockRequest{5, 0, 0, ok}.problem()},
        {"lock level 4", G2LockRequest{0, 4, 0, ok}.problem()},
        {"EPC write of 0 bytes", G2WriteEpcRequest{0, {}}.problem()},
        {"EPC write of 3 bytes", G2WriteEpcRequest{0, hex("112233")}.problem()},
        {"EPC write of 64 bytes", G2WriteEpcRequest{0, Bytes(64, 0)}.problem()},
        {"EAS flag 2", G2EasRequest{2, 0, ok}.problem()},
        {"odd block", G2BlockLockRequest{3, 0, ok}.problem()},
        {"condition 4", B6ConditionRequest{4, 0, 0, {}}.problem()},
        {"condition start 224", B6ConditionRequest{0, 224, 0, {}}.problem()},
        {"read of 33 bytes", B6ReadRequest{{}, 0, 33}.problem()},
        {"6B write of 0 bytes", B6WriteRequest{{}, 8, {}}.problem()},
        {"6B write of 33 bytes", B6WriteRequest{{}, 8, Bytes(33, 0)}.problem()},
        {"address 224", iso6bAddressProblem(224)},
        {"address -1", iso6bAddressProblem(-1)},
    };
    for (const auto& [name, problem] : cases) {
        EXPECT_TRUE(problem.has_value()) << name;
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro argument.
    // With the 12-byte EPC, 226 data bytes still fit and 228 do not.
    EXPECT_FALSE((G2WriteRequest{3, 0, 0, ok, Bytes(226, 0)}.problem()));
    EXPECT_FALSE((G2Target{kEpc, 1, 10, 2}.problem()));
    EXPECT_FALSE((G2Target{kEpc, 0, 10, 5}.problem())) << "mask flag 0 ignores the mask";
    // A count of 0 is accepted here, unlike the 0 words refused for a G2 request; 223 is the last
    // address allowed.
    EXPECT_FALSE((B6ReadRequest{{}, 223, 0}.problem()));
    EXPECT_FALSE(iso6bAddressProblem(223));
    // EPC and data share the room in one frame: 238 bytes without an EPC, 238 - 62 = 176 with 62
    // bytes of it. The 12-byte EPC above leaves 238 - 12 = 226.
    EXPECT_EQ(maxWriteBytesPerRequest(62), 176u);
    EXPECT_EQ(maxWriteBytesPerRequest(0), 238u);
}

// With mask flag 0 the whole EPC must be equal, length included, and an empty EPC accepts any tag.
// With flag 1 only maskLen bytes from maskAdr are compared, and a tag too short to hold them is
// not selected.
TEST(Messages, TargetSelection) {
    const Bytes other = hex("300833B2DDD9014000000002");
    struct Case {
        G2Target target;
        Bytes tagEpc;
        bool selected;
    };
    // The two EPCs share bytes 0 to 10 and differ in byte 11. A mask of 11 bytes from 0 therefore
    // selects both, while one of 12 bytes, or of the single byte at 11, tells them apart.
    const Case cases[] = {
        {{kEpc, 0, 0, 0}, kEpc, true},
        {{kEpc, 0, 0, 0}, other, false},
        {{kEpc, 0, 0, 0}, hex("300833B2DDD90140000000"), false}, // shorter EPC
        {{{}, 0, 0, 0}, other, true},                            // first tag that answers
        {{kEpc, 1, 0, 11}, other, true},                         // mask over the common head
        {{kEpc, 1, 0, 12}, other, false},
        {{kEpc, 1, 11, 1}, other, false},
        {{kEpc, 1, 4, 0}, other, true}, // an empty mask matches every tag
        {{kEpc, 1, 10, 2}, hex("3008"), false},
        // The mask compares the same offset on both sides, not the tag's first bytes.
        {{kEpc, 1, 2, 2}, other, true},
        {{kEpc, 1, 2, 2}, hex("33B2000000"), false},
        {{hex("FFFF33B2"), 1, 2, 2}, other, true},
        // Mask flag 0 ignores the mask fields, even ones past the given EPC.
        {{kEpc, 0, 10, 5}, kEpc, true},
        {{kEpc, 0, 10, 5}, other, false},
    };
    for (const Case& c : cases) {
        // int{} makes the stream print the one-byte fields as numbers instead of characters.
        EXPECT_EQ(c.target.selects(c.tagEpc), c.selected)
            << toHex(c.target.epc) << " flag " << int{c.target.maskFlag} << " at "
            << int{c.target.maskAdr} << "+" << int{c.target.maskLen} << " vs " << toHex(c.tagEpc);
    }
}

TEST(Messages, Iso6bConditions) {
    // Addresses 0 to 19, zero except for 12 34 at 10 and 11, where most rows compare.
    Bytes memory(20, 0);
    memory[10] = 0x12;
    memory[11] = 0x34;
    using C = Iso6bCondition;
    struct Case {
        C condition;
        std::uint8_t start;
        std::uint8_t mask;
        Bytes content;
        bool matches;
    };
    // Mask bit 0x80 selects the first content byte and 0x40 the second, each compared with the
    // memory byte at start plus its position. The memory is the left side: Greater holds for 1234
    // against 1233. The first differing byte decides, so 1234 is less than 1300 although 34 is
    // above 00. At start 19 the second byte would be address 20, and the condition fails even
    // though byte 19 is equal.
    const Case cases[] = {
        {C::Equal, 10, 0xC0, hex("1234"), true},   {C::Equal, 10, 0xC0, hex("1235"), false},
        {C::Equal, 10, 0x80, hex("12FF"), true}, // second byte not compared
        {C::Unequal, 10, 0xC0, hex("1235"), true}, {C::Unequal, 10, 0xC0, hex("1234"), false},
        {C::Greater, 10, 0xC0, hex("1233"), true}, {C::Greater, 10, 0xC0, hex("1234"), false},
        {C::Less, 10, 0xC0, hex("1300"), true},    {C::Less, 10, 0xC0, hex("0FFF"), false},
        {C::Greater, 10, 0x40, hex("0033"), true}, // only the second byte: 0x34 > 0x33
        {C::Equal, 19, 0xC0, hex("0000"), false},  // second compared byte past the memory
        {C::Equal, 12, 0x00, hex(""), true},       // nothing compared: equal
        {C::Greater, 12, 0x00, hex(""), false},
    };
    for (const Case& c : cases) {
        B6ConditionRequest r{static_cast<std::uint8_t>(c.condition), c.start, c.mask, {}};
        // The copy has no bound of its own, so a row must not give more content than the array
        // holds; unused bytes stay zero.
        std::copy(c.content.begin(), c.content.end(), r.content.begin());
        EXPECT_EQ(r.matches(memory), c.matches)
            << int(c.condition) << " at " << int{c.start} << " mask " << int{c.mask} << " "
            << toHex(c.content);
    }
}

// Each payload is a frame index, a record count and then the records, none of them divided between
// two payloads.
TEST(Messages, InventoryRecordsPackIntoNumberedWholeFramesAndSplitBack) {
    // 20 records of 13 bytes: 19 fit the 249 data bytes of a frame beside index and count.
    std::vector<Bytes> records;
    for (std::uint8_t i = 0; i < 20; ++i) {
        Bytes epc = kEpc;
        // Makes the records distinct, so a lost, repeated or reordered one shows up when they are
        // split again.
        epc.back() = i;
        records.push_back(epcRecord(epc));
    }
    const auto payloads = packInventoryRecords(records);
    ASSERT_EQ(payloads.size(), 2u);
    // 19 records take 247 bytes and the two leading bytes make 249; a twentieth would need 262.
    EXPECT_EQ(payloads[0].size(), 2u + 19 * 13);
    EXPECT_EQ(Bytes(payloads[0].begin(), payloads[0].begin() + 3), (Bytes{0, 19, 12}));
    EXPECT_EQ(Bytes(payloads[1].begin(), payloads[1].begin() + 3), (Bytes{1, 1, 12}));
    std::size_t seen = 0;
    for (std::size_t f = 0; f < payloads.size(); ++f) {
        // A second argument of 0 means that each record begins with its own length byte.
        const auto split = splitInventoryRecords(payloads[f], 0);
        ASSERT_TRUE(split);
        EXPECT_EQ(split->frameIndex, f);
        for (const auto& record : split->records) {
            // A split record still includes its length byte. The counter runs on across payloads,
            // so order is checked over the whole set.
            EXPECT_TRUE(std::ranges::equal(record, records[seen++]));
        }
    }
    EXPECT_EQ(seen, records.size());
    // No records still give one payload, with index 0 and count 0, not an empty list.
    EXPECT_EQ(packInventoryRecords({}), std::vector<Bytes>{(Bytes{0, 0})});

    // Count 02 covers 02 11 AA and 01 22, which use up the payload exactly.
    EXPECT_TRUE(splitInventoryRecords(hex("07"
                                          "02"
                                          "0211AA"
                                          "0122"),
                                      0));
    // The index is handed back as received; a payload need not start the series at 0.
    EXPECT_EQ(splitInventoryRecords(hex("07"
                                        "02"
                                        "0211AA"
                                        "0122"),
                                    0)
                  ->frameIndex,
              7);
    EXPECT_FALSE(splitInventoryRecords(hex("00"
                                           "02"
                                           "0211AA"
                                           "01"),
                                       0)); // record cut short
    EXPECT_FALSE(splitInventoryRecords(hex("00"
                                           "01"
                                           "0211AA"
                                           "0122"),
                                       0));            // bytes past the count
    EXPECT_FALSE(splitInventoryRecords(hex("00"), 0)); // no count
    // With kIso6bIdBytes the records have a fixed size and no length byte: one ID of eight bytes
    // is accepted, and the seven bytes in the next check are refused.
    EXPECT_TRUE(splitInventoryRecords(hex("00"
                                          "01"
                                          "E004010012345678"),
                                      kIso6bIdBytes));
    EXPECT_FALSE(splitInventoryRecords(hex("00"
                                           "01"
                                           "E0040100123456"),
                                       kIso6bIdBytes));
}

// The length depends on the status first and the command second. The 24 bytes asked for count only
// with Ok; TagError leaves one byte and NoTag none. LockedBytes brings one byte after B6Write but
// none after B6LockByte.
TEST(Messages, ReplyDataLengths) {
    EXPECT_EQ(replyDataLength(Cmd::G2Read, status::Ok, 24), 24u);
    EXPECT_EQ(replyDataLength(Cmd::G2Read, status::TagError, 24), 1u);
    EXPECT_EQ(replyDataLength(Cmd::G2Read, status::NoTag, 24), 0u);
    EXPECT_EQ(replyDataLength(Cmd::B6Write, status::LockedBytes, 0), 1u);
    EXPECT_EQ(replyDataLength(Cmd::B6LockByte, status::LockedBytes, 0), 0u);
}

TEST(ReaderParams, InformationRecordAndFrequencyBytes) {
    // Version 3.1, type 8, both protocols, EU band (code 4 = 01 00) channels 0..14, 13 dBm, 3 s.
    const Bytes record = hex("03010802"
                             "4E00"
                             "0D1E");
    // The two frequency bytes hold the band code in their top bits and a channel in the low six.
    // 4E is 01 001110, so bits 01 and channel 14, the highest; 00 is bits 00 and channel 0, the
    // lowest. The bits together, 0100, are band 4.
    const auto info = ReaderInfo::decode(record);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->versionMajor, 3);
    EXPECT_EQ(info->scanTime, 30);
    EXPECT_EQ(info->encode(), record);
    const FrequencyRange range = decodeFrequency(info->frequency);
    EXPECT_EQ(range, (FrequencyRange{4, 0, 14}));
    EXPECT_TRUE(validFrequency(range));
    EXPECT_EQ(encodeFrequency(range), info->frequency);
    // Seven of the eight bytes: a shortened record is refused, not filled up with zeros.
    EXPECT_FALSE(ReaderInfo::decode(hex("03010802"
                                        "4E00"
                                        "0D")));

    EXPECT_FALSE(validFrequency({4, 0, 15})); // EU has 15 channels
    EXPECT_FALSE(validFrequency({0, 10, 9})); // lowest above highest
    EXPECT_FALSE(validFrequency({5, 0, 0}));  // no band 5
    // Lowest and highest may be the same channel.
    EXPECT_TRUE(validFrequency({0, 62, 62}));
    EXPECT_EQ(channelKHz(*bandOfCode(1), 19), 924875u);
    // An unknown code gives a null pointer, so a code that is not known to exist must be checked
    // before the result is dereferenced, as the line above does for code 1.
    EXPECT_EQ(bandOfCode(5), nullptr);
}

TEST(ReaderParams, FrequencyTextIsTheShortestThatReadsBackTheChannel) {
    // Every channel a six-bit field can name, in every band: the text reads back as the same
    // double and as the table's exact kHz.
    for (const Band& band : kBands) {
        // Runs over all 64 values of the field, more than a band may have (EU has 15), so the
        // conversion must work for channels that validFrequency refuses.
        for (unsigned channel = 0; channel < 64; ++channel) {
            const std::string text = mhzText(channelMHz(band, channel));
            EXPECT_EQ(std::stod(text), channelMHz(band, channel)) << text;
            // The product of a parsed decimal and 1000 need not be a whole number in floating
            // point, so it is rounded before it is compared with the integer kHz.
            EXPECT_EQ(std::llround(std::stod(text) * 1000), channelKHz(band, channel)) << text;
            // A closing zero is allowed only without a decimal point, as in a whole number of MHz.
            EXPECT_TRUE(text.find('.') == std::string::npos || text.back() != '0') << text;
        }
    }
    const struct {
        double mhz;
        char separator;
        const char* text;
    } rows[] = {{902.6, '.', "902.6"},
                {920.125, ',', "920,125"},
                {903.0, ',', "903"},
                {0.0, '.', "0"},
                {1.0 / 3.0, '.', "0.333333333333333"}, // 15 significant digits at most
                {902.6 + 1e-13, '.', "902.6"}};        // the sixteenth digit rounds away
    // The separator changes the text only; a whole number such as 903 shows none at all.
    for (const auto& r : rows) {
        EXPECT_EQ(mhzText(r.mhz, r.separator), r.text) << r.text;
    }
}

// A failed read returns zero or an empty span and marks the reader, and later reads fail too. A
// decoder can thus read its fields in a row and test once at the end.
TEST(ByteCursor, ReadsPastTheEndFailWithoutTouchingMemory) {
    const Bytes two = {0x12, 0x34};
    ByteReader in(two);
    EXPECT_EQ(in.u8(), 0x12);
    // Four bytes are wanted and one is left. That byte, 0x34, is not handed out afterwards either:
    // the next u8 gives 0.
    EXPECT_EQ(in.u32(), 0u);
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.u8(), 0); // stays failed
    EXPECT_TRUE(in.bytes(1).empty());
    EXPECT_FALSE(in.complete());
    ByteReader exact(two);
    exact.bytes(2);
    // complete() needs both no failure and nothing left over, which is how a payload with extra
    // bytes can be told from an exact one.
    EXPECT_TRUE(exact.complete());
}

} // namespace
} // namespace vq::proto
