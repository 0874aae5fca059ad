#include "reads/csv_sink.h"
#include "reads/json_sinks.h"
#include "reads/line_output.h"
#include "reads/read_stream.h"
#include "reads/text_sink.h"

#include "reads_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace vq::reads {
namespace {

using namespace testing;

// Keeps what the sink flushed apart from what it only wrote.
class FlushRecorder : public std::stringbuf {
public:
    std::string flushed;

protected:
    int sync() override {
        flushed = str();
        return 0;
    }
};

// Two rounds with tags, one that failed, one without tags, as the sinks see them.
void runThrough(ReadSink& sink, Decoder decoder = {}) {
    FakeClock clock;
    ReadStream stream(3, clock.function(), std::move(decoder));
    stream.setDevice("/dev/ttyUSB2");
    stream.addSink(sink);
    clock.now = kT0 + 123ms;
    const Answer first = inventoryAnswer({"300833B2DDD9014000000001", "ABCD"});
    stream.addRound(first.answer);
    clock.now = kT0 + 1s;
    const Answer failed = failedAnswer(0x30, "port \"lost\"\n");
    stream.addRound(failed.answer);
    clock.now = kT0 + 2s + 999ms;
    const Answer second = inventoryAnswer({"ABCD"}, 0x03);
    stream.addRound(second.answer);
    const Answer empty = inventoryAnswer({}, 0xFB);
    stream.addRound(empty.answer);
    stream.finish();
}

TEST(TextSink, WritesTheInventoryCommandsText) {
    std::ostringstream out;
    TextSink sink(out);
    runThrough(sink);
    EXPECT_EQ(out.str(), "round 1: 2 tags, result 0x01 (Return before Inventory finished)\n"
                         "  300833B2DDD9014000000001\n"
                         "  ABCD\n"
                         "round 3: 1 tag, result 0x03 (More Data)\n"
                         "  ABCD\n"
                         "round 4: 0 tags, result 0xFB (No Tag Operable)\n"
                         "2 distinct tags in 4 rounds:\n"
                         "  300833B2DDD9014000000001  1 read\n"
                         "  ABCD  2 reads\n");
}

TEST(TextSink, OneRoundHasNoSummaryAndADecodedTagShowsItsUri) {
    std::ostringstream out;
    TextSink sink(out);
    FakeClock clock;
    ReadStream stream(3, clock.function(), [](auto) { return std::string("urn:epc:raw:16.x1"); });
    stream.addSink(sink);
    const Answer a = inventoryAnswer({"0001"});
    stream.addRound(a.answer);
    stream.finish();
    EXPECT_EQ(out.str(), "round 1: 1 tag, result 0x01 (Return before Inventory finished)\n"
                         "  0001  urn:epc:raw:16.x1\n");
}

TEST(CsvSink, TodaysColumnsFirstThenTheTime) {
    std::ostringstream out;
    CsvSink sink(out, false);
    runThrough(sink);
    EXPECT_EQ(out.str(), "round,index,epc,time\n"
                         "1,1,300833B2DDD9014000000001,2026-12-15T21:04:05.123Z\n"
                         "1,2,ABCD,2026-12-15T21:04:05.123Z\n"
                         "3,1,ABCD,2026-12-15T21:04:07.999Z\n");
}

TEST(CsvSink, UriColumnLastAndQuotedWhenItNeedsIt) {
    std::ostringstream out;
    CsvSink sink(out, true);
    runThrough(sink, [](std::span<const std::uint8_t> epc) {
        return epc.size() == 2 ? std::string("urn:x,\"y\"") : std::string("urn:plain");
    });
    EXPECT_EQ(out.str(), "round,index,epc,time,uri\n"
                         "1,1,300833B2DDD9014000000001,2026-12-15T21:04:05.123Z,urn:plain\n"
                         "1,2,ABCD,2026-12-15T21:04:05.123Z,\"urn:x,\"\"y\"\"\"\n"
                         "3,1,ABCD,2026-12-15T21:04:07.999Z,\"urn:x,\"\"y\"\"\"\n");
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {{"", ""},
                {"ABCD", "ABCD"},
                {"a,b", "\"a,b\""},
                {"a\"b", "\"a\"\"b\""},
                {"a\nb", "\"a\nb\""},
                {"a\rb", "\"a\rb\""}};
    for (const auto& r : rows) {
        EXPECT_EQ(csvField(r.in), r.out) << r.in;
    }
}

// The port as every JSON output names it ("port", "device"), "com" after it for the scripts
// that read it before; a failed round's result as "0x30" with its text.
TEST(JsonLinesSink, AnObjectPerReadAndPerFailedRound) {
    std::ostringstream out;
    JsonLinesSink sink(out, false);
    runThrough(sink);
    const std::string port = ",\"port\":3,\"device\":\"/dev/ttyUSB2\"";
    EXPECT_EQ(out.str(),
              "{\"time\":\"2026-12-15T21:04:05.123Z\",\"round\":1,\"index\":1,"
              "\"epc\":\"300833B2DDD9014000000001\"" +
                  port +
                  ",\"com\":3}\n"
                  "{\"time\":\"2026-12-15T21:04:05.123Z\",\"round\":1,\"index\":2,\"epc\":"
                  "\"ABCD\"" +
                  port +
                  ",\"com\":3}\n"
                  "{\"time\":\"2026-12-15T21:04:06.000Z\",\"round\":2,\"result\":\"0x30\","
                  "\"text\":\"Communication error\",\"detail\":\"port \\\"lost\\\"\\n\"" +
                  port +
                  ",\"error\":\"0x30\",\"com\":3}\n"
                  "{\"time\":\"2026-12-15T21:04:07.999Z\",\"round\":3,\"index\":1,\"epc\":"
                  "\"ABCD\"" +
                  port + ",\"com\":3}\n");
}

TEST(JsonSinks, MessagesAreTheReadLinesWithTheUriWhenDecoding) {
    std::ostringstream out;
    JsonLinesSink lines(out, true);
    std::vector<std::string> messages;
    JsonMessageSink publisher([&](std::string m) { messages.push_back(std::move(m)); }, true);
    FakeClock clock;
    ReadStream stream(3, clock.function(), [](auto) { return std::string("urn:epc:raw:16.x1"); });
    stream.addSink(lines);
    stream.addSink(publisher);
    const Answer a = inventoryAnswer({"0001"});
    stream.addRound(a.answer);
    const Answer f = failedAnswer(0x30);
    stream.addRound(f.answer);

    const std::string read = "{\"time\":\"2026-12-15T21:04:05.000Z\",\"round\":1,\"index\":1,"
                             "\"epc\":\"0001\",\"uri\":\"urn:epc:raw:16.x1\",\"port\":3,"
                             "\"device\":null,\"com\":3}";
    EXPECT_EQ(messages, std::vector<std::string>{read});
    EXPECT_EQ(out.str(), read + "\n" +
                             "{\"time\":\"2026-12-15T21:04:05.000Z\",\"round\":2,\"result\":"
                             "\"0x30\",\"text\":\"Communication error\",\"port\":3,"
                             "\"device\":null,\"error\":\"0x30\",\"com\":3}\n");
}

TEST(Sinks, EachRoundIsFlushedWhenItEnds) {
    FlushRecorder textBuffer, csvBuffer, jsonBuffer;
    std::ostream textOut(&textBuffer), csvOut(&csvBuffer), jsonOut(&jsonBuffer);
    TextSink text(textOut);
    CsvSink csv(csvOut, false);
    JsonLinesSink json(jsonOut, false);
    FakeClock clock;
    ReadStream stream(3, clock.function());
    for (ReadSink* sink : std::initializer_list<ReadSink*>{&text, &csv, &json}) {
        stream.addSink(*sink);
    }
    const Answer a = inventoryAnswer({"ABCD"});
    const Answer f = failedAnswer(0x30);
    for (const RoundAnswer* answer : {&a.answer, &f.answer, &a.answer}) {
        stream.addRound(*answer);
        for (const FlushRecorder* b : {&textBuffer, &csvBuffer, &jsonBuffer}) {
            EXPECT_FALSE(b->str().empty());
            EXPECT_EQ(b->flushed, b->str());
        }
    }
    stream.finish();
    EXPECT_EQ(textBuffer.flushed, textBuffer.str());
}

// An output that takes only the first bytes of a round (a reader that stopped taking lines at
// the end of a run): each sink counts the reads whose lines arrived whole.
class FirstBytesOnly : public LineOutput {
public:
    explicit FirstBytesOnly(std::size_t budget) : budget_(budget) {}
    std::size_t write(std::string_view text) override {
        const std::size_t n = std::min(budget_, text.size());
        taken += text.substr(0, n);
        budget_ -= n;
        ok_ = ok_ && n == text.size();
        return n;
    }
    bool ok() const override { return ok_; }
    std::string taken;

private:
    std::size_t budget_;
    bool ok_ = true;
};

TEST(Sinks, ACutShortWriteCountsTheReadsWhoseLinesArrived) {
    const Answer a = inventoryAnswer({"AAAA", "BBBB", "CCCC"});
    const std::string header = "round,index,epc,time\n";
    const std::string line = "1,1,AAAA,2026-12-15T21:04:05.000Z\n"; // every line as long
    const struct {
        std::size_t budget; // bytes after the CSV header
        std::size_t reads;
    } cases[] = {{0, 0},
                 {line.size() - 1, 0},
                 {line.size(), 1},
                 {2 * line.size() + 5, 2},
                 {3 * line.size(), 3}};
    for (const auto& c : cases) {
        FirstBytesOnly out(header.size() + c.budget);
        CsvSink sink(out, false);
        FakeClock clock;
        ReadStream stream(3, clock.function());
        stream.addSink(sink);
        const Round r = stream.addRound(a.answer);
        EXPECT_EQ(r.reads.size(), c.reads) << c.budget;
        EXPECT_EQ(stream.snapshot().reads, c.reads) << c.budget;
        EXPECT_EQ(sink.ok(), c.reads == 3) << c.budget;
    }
    // The text output's round line comes first: without it no read counts.
    FirstBytesOnly out(10);
    TextSink text(out);
    FakeClock clock;
    ReadStream stream(3, clock.function());
    stream.addSink(text);
    EXPECT_TRUE(stream.addRound(a.answer).reads.empty());
}

TEST(Sinks, AnOutputThatFailsIsReported) {
    std::ostream broken(nullptr); // every write fails
    std::ostringstream fine;
    TextSink text(broken);
    CsvSink csv(fine, false);
    FakeClock clock;
    ReadStream stream(3, clock.function());
    stream.addSink(csv);
    EXPECT_TRUE(stream.sinksOk());
    stream.addSink(text);
    const Answer a = inventoryAnswer({"ABCD"});
    stream.addRound(a.answer);
    EXPECT_TRUE(csv.ok());
    EXPECT_FALSE(text.ok());
    EXPECT_FALSE(stream.sinksOk());
}

} // namespace
} // namespace vq::reads

// What goes into one write(2): whole lines, as many as fit in PIPE_BUF (which a pipe takes
// whole or not at all), so that a reader that stops reading never holds half a line; a longer
// line, or text without a line end, alone.
TEST(NextWrite, WholeLinesUpToPipeBuf) {
    const std::string line(99, 'x');
    const std::string lineN = line + "\n"; // 100 bytes
    std::string many;
    for (int i = 0; i < 100; ++i) {
        many += lineN;
    }
    const std::size_t fit = (PIPE_BUF / 100) * 100;
    const std::string longLine = std::string(PIPE_BUF + 10, 'y') + "\n";
    const struct {
        std::string text;
        std::size_t piece;
    } cases[] = {
        {lineN, 100},
        {many, fit},
        {many.substr(0, fit) + "tail", fit},
        {longLine + lineN, longLine.size()},
        {"no end", 6},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vq::reads::nextWrite(c.text), c.piece) << c.text.size();
        EXPECT_LE(c.piece, c.text.size());
    }
    // Written piece by piece, every piece but a lone long line is within PIPE_BUF and ends a line.
    for (std::string_view rest = many; !rest.empty();) {
        const std::size_t piece = vq::reads::nextWrite(rest);
        EXPECT_LE(piece, static_cast<std::size_t>(PIPE_BUF));
        EXPECT_EQ(rest[piece - 1], '\n');
        rest.remove_prefix(piece);
    }
}
