/*
 * Checks the LLRP codec in both directions. Encoded messages are compared with bytes written out
 * by hand, then decoded and compared field by field; messages broken on purpose must yield a fault
 * that names the place. The Framer is fed whole messages in small pieces and then random bytes.
 * fullROSpec supplies the deeply nested message most of this rests on, while wire builds raw
 * messages around bodies that may be malformed.
 */
#include "llrp/codec.h"

#include <gtest/gtest.h>

#include <random>

using namespace vq::llrp;

namespace {

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> v) {
    std::vector<std::uint8_t> b;
    for (int x : v) {
        b.push_back(static_cast<std::uint8_t>(x));
    }
    return b;
}

// A message of type with the given body bytes, length and version filled in.
std::vector<std::uint8_t> wire(std::uint16_t type, std::vector<std::uint8_t> body,
                               std::uint8_t version = 1, std::uint32_t id = 7) {
    // The type's top two bits share the first byte with the version: type 999 (0x3E7) in version 1
    // gives 0x07 0xE7. A type above 1023 would spill into the version bits.
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>((version << 2) | (type >> 8)),
                                   static_cast<std::uint8_t>(type),
                                   0,
                                   0,
                                   0,
                                   0,
                                   static_cast<std::uint8_t>(id >> 24),
                                   static_cast<std::uint8_t>(id >> 16),
                                   static_cast<std::uint8_t>(id >> 8),
                                   static_cast<std::uint8_t>(id)};
    b.insert(b.end(), body.begin(), body.end());
    // The length counts the ten header bytes as well, so it is filled in once the body is
    // attached; an empty body gives 10.
    const auto n = static_cast<std::uint32_t>(b.size());
    b[2] = static_cast<std::uint8_t>(n >> 24);
    b[3] = static_cast<std::uint8_t>(n >> 16);
    b[4] = static_cast<std::uint8_t>(n >> 8);
    b[5] = static_cast<std::uint8_t>(n);
    return b;
}

// A ROSpec with nearly every optional branch present, nested from ROSpec through AISpec and
// antenna settings down to a tag mask. Each child is completed before it is moved into its parent,
// because the local is not usable as that child afterwards.
Param fullROSpec() {
    using namespace par;
    Param inv(InventoryParameterSpec, {9, val::ProtocolC1G2});
    Param ac(AntennaConfiguration, {1});
    ac.add(Param(RFTransmitter, {1, 0, 31}));
    Param cmd(C1G2InventoryCommand, {0});
    Param filter(C1G2Filter, {2});
    // The mask is 12 bits long, so it ends halfway through its second byte and exercises a bit
    // count that is not a multiple of 8.
    filter.add(Param(C1G2TagInventoryMask, {1, 32, Value::bits({0xE2, 0x80}, 12)}));
    cmd.add(std::move(filter));
    cmd.add(Param(C1G2SingulationControl, {2, 32, 0}));
    ac.add(std::move(cmd));
    inv.add(std::move(ac));
    Param ai(AISpec, {Value::list({1})});
    Param aiStop(AISpecStopTrigger, {val::AIStopTagObservation, 0});
    aiStop.add(Param(TagObservationTrigger,
                     {val::UponSeeingNoMoreNewTagsForTmsOrTimeout, 5, 0, 300, 2000}));
    ai.add(std::move(aiStop));
    ai.add(std::move(inv));
    Param start(ROSpecStartTrigger, {val::StartPeriodic});
    start.add(Param(PeriodicTriggerValue, {100, 1000}));
    Param rs(ROReportSpec, {val::ReportUponNTagsOrEndOfROSpec, 3});
    rs.add(Param(TagReportContentSelector, {1, 1, 1, 1, 0, 0, 1, 1, 1, 0}));
    Param ro(
        ROSpec, {42, 0, val::Disabled},
        {Param(ROBoundarySpec, {}, {start, Param(ROSpecStopTrigger, {val::StopDuration, 5000})}),
         std::move(ai), std::move(rs)});
    return ro;
}

// Walks both trees in step. The type and the counts are asserted because the loops index b by a's
// sizes; a failed assertion leaves just this call, so the callers go on comparing the remaining
// siblings.
void expectSame(const Param& a, const Param& b) {
    ASSERT_EQ(a.type, b.type);
    ASSERT_EQ(a.fields.size(), b.fields.size()) << paramName(a.type);
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        EXPECT_EQ(a.fields[i].num, b.fields[i].num) << paramName(a.type) << " field " << i;
        EXPECT_EQ(a.fields[i].bytes, b.fields[i].bytes) << paramName(a.type) << " field " << i;
        EXPECT_EQ(a.fields[i].words, b.fields[i].words) << paramName(a.type) << " field " << i;
        EXPECT_EQ(a.fields[i].bitCount, b.fields[i].bitCount)
            << paramName(a.type) << " field " << i;
    }
    ASSERT_EQ(a.subs.size(), b.subs.size()) << paramName(a.type);
    for (std::size_t i = 0; i < a.subs.size(); ++i) {
        expectSame(a.subs[i], b.subs[i]);
    }
}

} // namespace

TEST(LlrpCodec, HeaderAndTlvLayoutAreTheStandardOnes) {
    // KEEPALIVE_ACK, ID 0x01020304: version 1 in bits 2-4 of the first byte, type 72.
    EXPECT_EQ(encode(Message{1, 0x01020304, Param(msg::KeepaliveAck)}),
              bytesOf({0x04, 0x48, 0, 0, 0, 10, 1, 2, 3, 4}));
    // ROSpec ID 0x1234 as a TV parameter; TagReportContentSelector's ten flags packed from the
    // top bit, then six reserved bits.
    Message m{1, 1, Param(msg::ROAccessReport)};
    // The expected length of 22 is 4 bytes of TLV header, 13 for the EPC (type byte and 12 octets)
    // and 5 for the ROSpec ID (type byte and 4 octets). TV parameters have no length; their type
    // byte has the top bit set, so 13 becomes 0x8D and 9 becomes 0x89.
    Param tag(par::TagReportData);
    tag.add(Param(par::EPC96, {Value::octets({0xE2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01})}));
    tag.add(Param(par::ROSpecID, {0x1234}));
    m.body.add(std::move(tag));
    const auto b = encode(m);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 10, b.end()),
              bytesOf({0x00, 0xF0, 0x00, 22, 0x8D, 0xE2, 0,    0, 0, 0,    0,
                       0,    0,    0,    0,  0,    0x01, 0x89, 0, 0, 0x12, 0x34}));
    Message sel{1, 1, Param(msg::SetReaderConfig, {0})};
    Param rs(par::ROReportSpec, {1, 5});
    // The flags 1001001001 packed from the top bit give 0x92 0x40, the last six bits being
    // reserved. The enclosing length 0x0D is 4 header bytes, 3 for the trigger and N, and 6 for
    // this selector.
    rs.add(Param(par::TagReportContentSelector, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    sel.body.add(std::move(rs));
    const auto s = encode(sel);
    EXPECT_EQ(std::vector<std::uint8_t>(s.begin() + 10, s.end()),
              bytesOf({0x00, 0x00, 0xED, 0x00, 0x0D, 0x01, 0x00, 0x05, 0x00, 0xEE, 0x00, 0x06, 0x92,
                       0x40}));
}

TEST(LlrpCodec, EveryKindOfFieldSurvivesTheRoundTrip) {
    using namespace par;
    std::vector<Message> messages;
    messages.push_back({1, 11, Param(msg::AddROSpec, {}, {fullROSpec()})});
    Param caps(msg::GetReaderCapabilitiesResponse, {}, {successStatus()});
    Param gen(GeneralDeviceCapabilities, {1, 1, 0, 0xABCD, 7, Value::text("fw 1.2")});
    // Negative numbers are held sign-extended to 64 bits. The decoder has to extend the sign in
    // the same way, or num would come back as 65466 instead of -70.
    gen.add(Param(ReceiveSensitivityTableEntry, {1, static_cast<std::uint64_t>(-70)}));
    gen.add(Param(GPIOCapabilities, {0, 0}));
    gen.add(Param(PerAntennaAirProtocol, {1, Value::octets({1})}));
    caps.add(std::move(gen));
    Param freq(FrequencyInformation, {1});
    freq.add(Param(FrequencyHopTable, {1, Value::list({902750, 927250})}));
    Param band(UHFBandCapabilities, {}, {Param(TransmitPowerLevelTableEntry, {1, 3000}), freq});
    Param table(C1G2UHFRFModeTable);
    table.add(Param(C1G2UHFRFModeTableEntry, {1, 0, 1, 4, 1, 0, 160000, 1500, 6250, 25000, 0}));
    band.add(std::move(table));
    caps.add(Param(RegulatoryCapabilities, {840, 1}, {band}));
    caps.add(Param(C1G2LLRPCapabilities, {0, 1, 1}));
    messages.push_back({1, 12, std::move(caps)});
    Param report(msg::ROAccessReport);
    Param tag(TagReportData);
    // Twenty bits end in the middle of the third byte, so the bit count must travel with the bytes
    // for the EPC to come back the same.
    tag.add(Param(EPCData, {Value::bits({0x30, 0x00, 0x12}, 20)}));
    tag.add(Param(AntennaID, {1}));
    // A one-byte signed field: read back without its sign, -55 would become 201 and expectSame
    // would fail.
    tag.add(Param(PeakRSSI, {static_cast<std::uint64_t>(-55)}));
    tag.add(Param(FirstSeenTimestampUTC, {0x0102030405060708ULL}));
    tag.add(Param(TagSeenCount, {9}));
    tag.add(Param(C1G2PC, {0x3000}));
    tag.add(Param(C1G2ReadOpSpecResult, {0, 3, Value::list({0xE280, 0x1160})}));
    report.add(std::move(tag));
    messages.push_back({1, 13, std::move(report)});
    messages.push_back({1, 14, Param(msg::CustomMessage, {25882, 3, Value::octets({1, 2, 3})})});
    for (const Message& m : messages) {
        const Decoded d = decode(encode(m));
        ASSERT_TRUE(d.fault.ok()) << messageName(m.type()) << ": " << d.fault.text;
        EXPECT_EQ(d.message.id, m.id);
        expectSame(d.message.body, m.body);
        // Encoding the decoded message again also covers what expectSame does not look at, such as
        // the version in the header.
        EXPECT_EQ(encode(d.message), encode(m));
    }
}

// Each broken message gives the status that names its fault, and the parameters down to it.
TEST(LlrpCodec, MalformedMessagesNameTheirFault) {
    // Wraps inner in a ROSpec header (type 0x00B1) whose length includes its own 4 bytes: six
    // inner bytes give 10. Only the low length byte is set, so the whole must stay under 256
    // bytes.
    const auto roSpecTlv = [](std::vector<std::uint8_t> inner) {
        std::vector<std::uint8_t> b = {0x00, 0xB1, 0, 0};
        b.insert(b.end(), inner.begin(), inner.end());
        b[3] = static_cast<std::uint8_t>(b.size());
        return b;
    };
    const auto good = encode(Message{1, 7, Param(msg::AddROSpec, {}, {fullROSpec()})});
    auto truncatedInner = good;
    truncatedInner.resize(good.size() - 3); // the ROSpec's length now overruns the message
    // The message length is corrected to the shortened size so that the ROSpec's length is the one
    // that disagrees. Changing byte 5 alone is enough while the message is under 256 bytes.
    truncatedInner[5] = static_cast<std::uint8_t>(truncatedInner.size());
    // The path runs from the outermost parameter to the one at fault, and is empty when the fault
    // lies in the message itself. The field number counts from 0 and is unset when no single field
    // is to blame.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint16_t code;
        std::vector<std::uint16_t> path;
        std::uint16_t paramCode;
        std::optional<std::uint16_t> field;
    };
    // Each body is bad in one chosen way. DeleteROSpec gets two of its four ID bytes, so field 0
    // is cut short; a ROSpec holding just 0, 0, 0, 1 has its ID complete and fails at field 1.
    // Type byte 0xFF is a TV parameter, 0x80 plus 127. A KeepaliveSpec takes 9 bytes, and its
    // second copy in one message is the duplicate.
    const std::vector<Case> cases = {
        {"version 2", wire(msg::Keepalive, {}, 2), status::M_UnsupportedVersion, {}, 0, {}},
        {"unknown message", wire(999, {}), status::M_UnsupportedMessage, {}, 0, {}},
        {"message field cut short",
         wire(msg::DeleteROSpec, {0, 0}),
         status::M_OverflowField,
         {},
         0,
         0},
        {"missing ROSpec",
         wire(msg::AddROSpec, {}),
         status::M_MissingParameter,
         {par::ROSpec},
         status::P_MissingParameter,
         {}},
        {"parameter length below 4",
         wire(msg::AddROSpec, {0x00, 0xB1, 0, 2}),
         status::M_OverflowParameter,
         {par::ROSpec},
         status::P_OverflowParameter,
         {}},
        {"parameter longer than the message",
         truncatedInner,
         status::M_OverflowParameter,
         {par::ROSpec},
         status::P_OverflowParameter,
         {}},
        {"half a parameter header",
         wire(msg::AddROSpec, {0x00, 0xB1}),
         status::M_OverflowParameter,
         {},
         0,
         {}},
        {"unknown TLV type",
         wire(msg::GetReaderCapabilities, {0, 0x01, 0xF0, 0, 4}),
         status::M_UnknownParameter,
         {0x1F0},
         status::P_UnknownParameter,
         {}},
        {"unknown TV type",
         wire(msg::ROAccessReport, {0xFF, 1, 2}),
         status::M_UnknownParameter,
         {127},
         status::P_UnknownParameter,
         {}},
        {"parameter out of place",
         wire(msg::GetROSpecs, {0x00, 0xDC, 0, 9, 0, 0, 0, 0, 0}),
         status::M_UnexpectedParameter,
         {par::KeepaliveSpec},
         status::P_UnexpectedParameter,
         {}},
        {"ROSpec fields cut short",
         wire(msg::AddROSpec, roSpecTlv({0, 0, 0, 1})),
         status::M_ParameterError,
         {par::ROSpec},
         status::P_OverflowField,
         1},
        {"ROSpec without its boundary",
         wire(msg::AddROSpec, roSpecTlv({0, 0, 0, 1, 0, 0})),
         status::M_ParameterError,
         {par::ROSpec, par::ROBoundarySpec},
         status::P_MissingParameter,
         {}},
        {"two KeepaliveSpecs",
         wire(msg::SetReaderConfig,
              {0, 0x00, 0xDC, 0, 9, 0, 0, 0, 0, 0, 0x00, 0xDC, 0, 9, 0, 0, 0, 0, 0}),
         status::M_DuplicateParameter,
         {par::KeepaliveSpec},
         status::P_DuplicateParameter,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.fault.code, c.code) << d.fault.text;
        EXPECT_EQ(d.fault.path, c.path);
        // With an empty path there is no parameter for the code to describe, so it is left
        // unchecked.
        if (!c.path.empty()) {
            EXPECT_EQ(d.fault.paramCode, c.paramCode);
        }
        EXPECT_EQ(d.fault.fieldNum, c.field);
        EXPECT_FALSE(d.fault.text.empty());
        // The ID must be recovered even when the version or type is refused, so that an error
        // reply can be matched to its request.
        EXPECT_EQ(d.message.id, 7u);
    }
}

// The path becomes a chain of ParameterErrors: ROSpec says that the error lies in a nested
// parameter, AISpec that it lies in a field, and the FieldError inside it gives field 0 and the
// reason. The status on top carries the general code and the text.
TEST(LlrpCodec, StatusOfANestedFaultChainsParameterErrors) {
    const Fault f = fieldFault({par::ROSpec, par::AISpec}, 0, status::A_OutOfRange, "antenna 2");
    const Param st = statusParam(f);
    EXPECT_EQ(st.num(0), status::M_ParameterError);
    EXPECT_EQ(st.fields[1].str(), "antenna 2");
    const Param* outer = st.sub(par::ParameterError);
    // sub gives a pointer that may be null, so each level is asserted before it is followed.
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->num(0), par::ROSpec);
    EXPECT_EQ(outer->num(1), status::P_ParameterError);
    const Param* inner = outer->sub(par::ParameterError);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->num(0), par::AISpec);
    EXPECT_EQ(inner->num(1), status::P_FieldError);
    const Param* field = inner->sub(par::FieldError);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->num(0), 0u);
    EXPECT_EQ(field->num(1), status::A_OutOfRange);
    // And it encodes into an ERROR_MESSAGE that decodes again.
    EXPECT_TRUE(decode(encode(Message{1, 3, Param(msg::ErrorMessage, {}, {st})})).fault.ok());
}

TEST(LlrpCodec, FramerSplitsAStreamInAnyPieces) {
    std::vector<std::uint8_t> stream;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const auto m = encode(Message{1, id, Param(msg::AddROSpec, {}, {fullROSpec()})});
        stream.insert(stream.end(), m.begin(), m.end());
    }
    Framer framer;
    std::vector<std::uint32_t> ids;
    // Seven bytes are fewer than the ten of a header, so the length field itself arrives split
    // over two pushes. Pieces also straddle the end of one message and the start of the next.
    for (std::size_t i = 0; i < stream.size(); i += 7) {
        framer.push(std::span(stream).subspan(i, std::min<std::size_t>(7, stream.size() - i)));
        // next yields nothing until a whole message is in, and leftover bytes stay in the framer
        // for the following push.
        while (auto m = framer.next()) {
            ids.push_back(decode(*m).message.id);
        }
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
    // After the last message nothing may remain, which shows that no byte was counted twice or
    // left behind.
    EXPECT_EQ(framer.pending(), 0u);
}

TEST(LlrpCodec, GarbageBreaksTheStreamOrDecodesWithoutHarm) {
    // The fixed seed makes the bytes the same on every run, since the output of mt19937 is laid
    // down by the C++ standard. The expectation of zero messages below depends on that.
    std::mt19937 rng(31);
    std::vector<std::uint8_t> garbage(1 << 20);
    for (auto& b : garbage) {
        b = static_cast<std::uint8_t>(rng());
    }
    Framer framer;
    framer.push(garbage);
    std::size_t messages = 0;
    while (auto m = framer.next()) {
        (void)decode(*m);
        ++messages;
    }
    // Random lengths are almost never below 1 MiB and at least 10: the stream breaks at once.
    EXPECT_TRUE(framer.broken());
    EXPECT_EQ(messages, 0u);
    // Every prefix of a good message and every flipped byte decode to something or a fault.
    const auto good = encode(Message{1, 1, Param(msg::AddROSpec, {}, {fullROSpec()})});
    for (std::size_t n = 0; n < good.size(); ++n) {
        auto cut =
            std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        // Once the header is complete, its length is set to the cut size, so that decoding gets
        // past the length and meets the damage inside the body. Shorter prefixes have no full
        // header and are passed as they are.
        if (n >= kHeaderSize) {
            cut[5] = static_cast<std::uint8_t>(n);
        }
        // No prefix is valid: even a bare header of 10 bytes lacks the ROSpec that AddROSpec
        // requires.
        EXPECT_FALSE(decode(cut).fault.ok()) << n;
        auto flipped = good;
        // Inverts all eight bits of one byte, the length bytes included: byte 2 going from 0x00 to
        // 0xFF claims a message of about 4 GB. The result is ignored because some flips, such as
        // one in the message ID, still leave a valid message; the point is that decode returns.
        flipped[n] ^= 0xFF;
        (void)decode(flipped);
    }
}
